#include "menu.h"

#include "console.h"
#include "console_text.h"
#include "stack.h"

using console::cin;
using console::clrscr;
using console::cout;

namespace {

// The menu's six texts, as one: written at every pass, and drawn again from
// here while the menu waits for its choice.
const auto &menu_text() {
  return CONSOLE_TEXT("Your Options : \n"
                      "1)Add an element to stack.\n"
                      "2)Delete an element from stack.\n"
                      "3)Display the elements of stack.\n"
                      "4)Exit.\n\n"
                      "Enter your choice : ");
}

} // namespace

int menu() {
  short ch = 0;

  datalist.top = nullptr;
  while (ch != 4) {
    clrscr();
    console::shows([](console::screen &s) { s << menu_text(); });
    cout << menu_text();
    cin >> ch;
    if (!cin && !cin.eof()) {
      // Not a number: the rest of the line is dropped while the menu that
      // asked for it is still on the screen, and the menu is shown again.
      // The choice read before is not acted on a second time.
      cin.clear();
      cin.ignore_line();
      clrscr();
      continue;
    }
    clrscr();
    if (!cin)
      break; // the input has ended: leave as the exit choice does

    switch (ch) {
    case 1:
      datalist.push();
      break;
    case 2:
      datalist.pop();
      break;
    case 3:
      datalist.display();
      break;
    default:
      break; // 4 ends the loop; any other number shows the menu again
    }

    if (!cin) {
      // The input ended at the element prompt, before any word.
      clrscr();
      break;
    }
  }
  return 0;
}
