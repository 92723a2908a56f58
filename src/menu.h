// The menu loop.
#pragma once

// Shows the menu, reads a choice and carries it out, until the user chooses
// to exit or the input ends. Returns the program's exit status.
int menu();
