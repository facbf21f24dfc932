// C function list (C_Function).
#pragma once
struct Window;
int cFunctionList(Window* w);   // 7, or 5 when out of memory
