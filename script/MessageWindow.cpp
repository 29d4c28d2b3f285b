#include "script/MessageWindow.h"

MessageWindow* g_messageWindow = nullptr;

void MessageWindow::RunTokens(const TokenList& tokens, int autoLineBreak) {
  tokens_ = tokens;
  autoLineBreak_ = autoLineBreak;
}
