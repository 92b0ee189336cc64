// The program's entry point.
#include "runtime/app/start/start.h"

int main(int argc, char** argv) {
  return app::Start(argc, argv);
}
