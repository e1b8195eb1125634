package greeter

import (
	"strings"
	"testing"
)

func TestGreetDefaultsToWorld(t *testing.T) {
	if got := Greet("  ", ""); !strings.Contains(got, "Hello, world!") {
		t.Errorf("Greet(blank) = %q", got)
	}
}
