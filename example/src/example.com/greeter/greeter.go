// Package greeter builds greetings in a choice of colours.
package greeter

import (
	"fmt"
	"strings"

	"github.com/acme/colors"
)

// Greet returns a greeting for name, painted in the given colour.
func Greet(name, colour string) string {
	name = strings.TrimSpace(name)
	if name == "" {
		name = "world"
	}
	return colors.Paint(colour, fmt.Sprintf("Hello, %s!", name))
}
