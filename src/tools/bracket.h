// Bracket matching (BracketMatch).
#pragma once
struct Window;
// Finds the partner of the bracket under the cursor, counting brackets by character alone
// (strings and comments count too), shows it highlighted and waits for a key: Esc keeps the
// cursor there, any other key is consumed and brings it back (LastPlace). Always 7.
int bracketMatch(Window* w);
