// Command greet prints a greeting.
//
// Usage:
//
//	greet [-colour name] [name]
package main
