/*
 * Hands control straight to the application entry, which never returns.
 */
#include "lib/startup.hpp"

int main() { rollquill::main_entry(); }
