#pragma once

// Keeps the console open until a key is pressed, so that a user can read the output.
void hold_console();
