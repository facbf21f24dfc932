// Bracket matching (BracketMatch).
#pragma once
struct Window;
int bracketMatch(Window* w);   // 7
