package greeter_test

import (
	"fmt"

	"example.com/greeter"
)

func ExampleGreet() {
	fmt.Println(greeter.Greet("Gopher", ""))
	// Output: Hello, Gopher!
}
