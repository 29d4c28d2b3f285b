#pragma once
#include <map>
#include <string>

#include "data/TokenList.h"

// One rectangle of the message window's layout: position, depth, size and a
// second depth.
struct LayoutRect {
  float x = 0, y = 0, z = 0, w = 0, h = 0, d = 0;
};

// The rectangles the App hands the message window at every scene start.
struct MessageWindowLayout {
  LayoutRect background, portraitFrame, portrait, messageFrame;
  LayoutRect leftLayer, centerLayer, rightLayer, wideCenterLayer;
  int alpha = 255;
};

// Picture or speaker name -> texture file; the portrait master fills it.
using PictureTable = std::map<std::string, std::string>;

// The message box and script runtime that every scene talks to through the
// one process-wide pointer g_messageWindow. This holds what the rest of the
// game needs of it so far: the picture table, the layout and the alpha; the
// dialogue itself arrives with the story script engine.
class MessageWindow {
 public:
  void SetVisible(int visible) { visible_ = visible; }
  int IsVisible() const { return visible_; }

  // Starts a dialogue from a token list (an empty list empties the window).
  void RunTokens(const TokenList& tokens, int autoLineBreak);

  void SetLayout(const MessageWindowLayout& layout) { layout_ = layout; }
  const MessageWindowLayout& Layout() const { return layout_; }
  void SetAlphaAll(int alpha) { alpha_ = alpha; }
  int AlphaAll() const { return alpha_; }

  // Adds a speaker/picture name; a name already present keeps its first file.
  void RegisterPicture(const std::string& name, const std::string& textureFile) {
    pictures_.emplace(name, textureFile);
  }
  const PictureTable& Pictures() const { return pictures_; }

 private:
  int visible_ = 0;
  int alpha_ = 255;
  int autoLineBreak_ = 1;
  TokenList tokens_;
  MessageWindowLayout layout_;
  PictureTable pictures_;
};

extern MessageWindow* g_messageWindow;
