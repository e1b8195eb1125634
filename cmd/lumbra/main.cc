// lumbra: lists the resources of a Go project in a GOPATH workspace.
#include "cmd/lumbra/app.h"

int main(int argc, char** argv) { return lumbra::Main(argc, argv); }
