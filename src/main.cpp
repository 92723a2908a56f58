// stackmenu: keeps a stack of words and offers a menu to push, pop and list
// them.
#include <cstdlib>

#include "console.h"
#include "menu.h"

int main() {
  console::setup();
  int status = menu();
  console::cout.flush();
  std::exit(status);
}
