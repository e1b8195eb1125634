// Package native doubles numbers in C.
package native

// #include "twice.h"
import "C"

// Twice returns 2*x, computed by C code.
func Twice(x int) int { return int(C.twice(C.int(x))) }
