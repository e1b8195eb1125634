// The front end: settings, the command line, the action and the error path.
#ifndef LUMBRA_CMD_LUMBRA_APP_H_
#define LUMBRA_CMD_LUMBRA_APP_H_

namespace lumbra {

// Runs the program on the process arguments and returns its exit status
// (the loader may end the process itself).
int Main(int argc, char** argv);

}  // namespace lumbra

#endif  // LUMBRA_CMD_LUMBRA_APP_H_
