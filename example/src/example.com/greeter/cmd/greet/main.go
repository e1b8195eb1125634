package main

import (
	"flag"
	"fmt"
	"os"

	"example.com/greeter"
	"example.com/greeter/native"
)

func main() {
	colour := flag.String("colour", "", "colour of the greeting")
	flag.Parse()
	fmt.Fprintln(os.Stdout, greeter.Greet(flag.Arg(0), *colour))
	fmt.Fprintln(os.Stdout, "twice the arguments:", native.Twice(flag.NArg()))
}
