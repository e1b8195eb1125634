// Package colors wraps text in terminal colour codes.
package colors

var codes = map[string]string{"red": "31", "green": "32", "blue": "34"}

// Paint returns text in the named colour, or unchanged for an unknown name.
func Paint(name, text string) string {
	code, ok := codes[name]
	if !ok {
		return text
	}
	return "\x1b[" + code + "m" + text + "\x1b[0m"
}
