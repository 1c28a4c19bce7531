// The user-interface operations with nothing drawn, for the sub-commands and the service. What
// the logic sets in a control it reads back (numbers, texts, attributes), every text set is
// recorded in order (the status line among them), and a pop-up without a scripted answer is
// answered no, or cancelled. Panels, graphs and strip charts do not exist: those operations
// fail quietly, as on a panel that is not there.
#pragma once
#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <utility>

#include "platform/ui_backend.h"

class HeadlessUi : public UiBackend {
 public:
  // One text the logic set, in the order they came.
  struct Text {
    int panel;
    int control;
    std::string text;
  };
  // The texts kept: the newest ones, so a service that runs for months keeps a fixed amount.
  static constexpr std::size_t kKeptTexts = 256;

  int SetCtrlVal(int panel, int control, int value) override;
  int SetCtrlVal(int panel, int control, unsigned short value) override;
  int SetCtrlVal(int panel, int control, double value) override;
  int SetCtrlVal(int panel, int control, float value) override;
  int SetCtrlVal(int panel, int control, const char* text) override;
  int GetCtrlVal(int panel, int control, int* value) override;
  int GetCtrlVal(int panel, int control, unsigned short* value) override;
  int GetCtrlVal(int panel, int control, double* value) override;
  int GetCtrlVal(int panel, int control, float* value) override;
  int GetCtrlVal(int panel, int control, char* text, int size) override;
  int InsertTextBoxLine(int panel, int control, int index, const char* text) override;
  int ResetTextBox(int panel, int control, const char* text) override;
  using UiBackend::SetCtrlAttribute;  // the text form sets nothing worth keeping
  int SetCtrlAttribute(int panel, int control, int attribute, int value) override;
  int GetCtrlAttribute(int panel, int control, int attribute, int* value) override;
  void ShowMessage(const char* title, const char* message) override;
  // No window is ever on a screen: the live views skip their display-rate draws while a loop
  // runs (a service polls without that cost) and are drawn once, into the kept values, when the
  // loop stops.
  bool WindowShown() override { return false; }

  // The newest text set in a control; empty when none was.
  std::string LastText(int panel, int control) const;
  // Every text set (the newest kKeptTexts), oldest first; messages of MessagePopup come as
  // panel 0, control 0, "title: message".
  const std::deque<Text>& Texts() const { return m_texts; }
  // Forgets every value and text.
  void Clear();

 private:
  struct Value {
    bool hasNumber = false;
    double number = 0;
    bool hasText = false;
    std::string text;
    std::map<int, int> attributes;
  };
  using Key = std::pair<int, int>;
  Value& at(int panel, int control) { return m_values[Key(panel, control)]; }
  const Value* find(int panel, int control) const;
  int setNumber(int panel, int control, double value);
  bool number(int panel, int control, double* value) const;
  void record(int panel, int control, const std::string& text);

  std::map<Key, Value> m_values;  // one entry per control the logic uses: a fixed set
  std::deque<Text> m_texts;
};

// Installs the headless backend for every operation of platform/ui.h and returns it.
HeadlessUi& UseHeadlessUserInterface();
