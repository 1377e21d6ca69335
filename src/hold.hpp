#pragma once

// What the program does with its console around the dialogue; each platform has its own.

// Called once before the first read.
void start_console();

// Keeps the console open until a key is pressed, so that a user can read the output.
void hold_console();
