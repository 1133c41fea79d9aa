// zok: the main program. The Qt front runs on the process's main thread and the
// program's main code (start-up, frame, shut-down) on the first runtime thread.
//
//   zok                  run in a company/year directory such as ~/ZOK/DEMO_2026
//   zok --prepare-demo   make that directory's demo data (company file, database)
#include <cstring>
#include <iostream>

#include "app/demo_data.h"
#include "app/startup.h"
#include "runtime/qt/run.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--prepare-demo") == 0) {
    std::string why;
    if (zok::prepare_demo(&why) != 0) {
      std::cerr << "zok: " << why << "\n";
      return 1;
    }
    return 0;
  }
  int code = 0;
  const int rc = vel::qt::run_program(argc, argv, [&code] { code = zok::Startup(); });
  return rc != 0 ? rc : code;
}
