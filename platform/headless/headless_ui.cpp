/*
 * Keeps the controls' numbers, texts and attributes in memory per panel and control, in place of a
 * screen; each get reads back what was set, and returns -1 for anything never set. Every text set,
 * every appended line and every message also goes into a log that keeps only the newest kKeptTexts
 * entries. UseHeadlessUserInterface installs one shared instance as the backend.
 */
#include "platform/headless/headless_ui.h"

#include <algorithm>
#include <cmath>
#include <cstring>

const HeadlessUi::Value* HeadlessUi::find(int panel, int control) const {
  const auto it = m_values.find(Key(panel, control));
  return it == m_values.end() ? nullptr : &it->second;
}

int HeadlessUi::setNumber(int panel, int control, double value) {
  Value& v = at(panel, control);
  v.hasNumber = true;
  v.number = std::isnan(value) ? 0.0 : value;  // "no value yet" reads back as 0, as on screen
  return 0;
}

bool HeadlessUi::number(int panel, int control, double* value) const {
  const Value* v = find(panel, control);
  if (!v || !v->hasNumber || !value) return false;
  *value = v->number;
  return true;
}

void HeadlessUi::record(int panel, int control, const std::string& text) {
  // Drops the oldest entry before adding, so the log never grows past kKeptTexts.
  if (m_texts.size() == kKeptTexts) m_texts.pop_front();
  m_texts.push_back(Text{panel, control, text});
}

int HeadlessUi::SetCtrlVal(int panel, int control, int value) {
  return setNumber(panel, control, value);
}
int HeadlessUi::SetCtrlVal(int panel, int control, unsigned short value) {
  return setNumber(panel, control, value);
}
int HeadlessUi::SetCtrlVal(int panel, int control, double value) {
  return setNumber(panel, control, value);
}
int HeadlessUi::SetCtrlVal(int panel, int control, float value) {
  return setNumber(panel, control, static_cast<double>(value));
}

int HeadlessUi::SetCtrlVal(int panel, int control, const char* text) {
  if (!text) return -1;
  Value& v = at(panel, control);
  v.hasText = true;
  v.text = text;
  record(panel, control, v.text);
  return 0;
}

// Numbers come back as a control would give them: cut toward zero for the whole-number forms.
int HeadlessUi::GetCtrlVal(int panel, int control, int* value) {
  double v = 0;
  if (!value || !number(panel, control, &v)) return -1;
  *value = static_cast<int>(v);
  return 0;
}
int HeadlessUi::GetCtrlVal(int panel, int control, unsigned short* value) {
  double v = 0;
  if (!value || !number(panel, control, &v)) return -1;
  *value = static_cast<unsigned short>(static_cast<long>(v));
  return 0;
}
int HeadlessUi::GetCtrlVal(int panel, int control, double* value) {
  return number(panel, control, value) ? 0 : -1;
}
int HeadlessUi::GetCtrlVal(int panel, int control, float* value) {
  double v = 0;
  if (!value || !number(panel, control, &v)) return -1;
  *value = static_cast<float>(v);
  return 0;
}

int HeadlessUi::GetCtrlVal(int panel, int control, char* text, int size) {
  const Value* v = find(panel, control);
  if (!v || !v->hasText || !text || size <= 0) return -1;
  // Copies at most size-1 characters and always ends the text with a zero: a 10-character text
  // with size 4 gives its first 3.
  const int n = std::min<int>(static_cast<int>(v->text.size()), size - 1);
  std::memcpy(text, v->text.data(), n);
  text[n] = 0;
  return 0;
}

int HeadlessUi::InsertTextBoxLine(int panel, int control, int index, const char* text) {
  // Only appending at the end (index -1) is taken; any other index fails with -1.
  if (index != -1 || !text) return -1;
  std::string line = text;
  // One trailing newline is dropped and lines are joined by single newlines, so appending "a" with
  // a newline and then "b" holds a, newline, b.
  if (!line.empty() && line.back() == '\n') line.pop_back();
  Value& v = at(panel, control);
  if (v.hasText && !v.text.empty()) v.text += '\n';
  v.text += line;
  v.hasText = true;
  record(panel, control, line);
  return 0;
}

int HeadlessUi::ResetTextBox(int panel, int control, const char* text) {
  // A whole new text, kept and recorded as any text set.
  return SetCtrlVal(panel, control, text);
}

int HeadlessUi::SetCtrlAttribute(int panel, int control, int attribute, int value) {
  at(panel, control).attributes[attribute] = value;
  return 0;
}

int HeadlessUi::GetCtrlAttribute(int panel, int control, int attribute, int* value) {
  const Value* v = find(panel, control);
  if (!v || !value) return -1;
  const auto it = v->attributes.find(attribute);
  if (it == v->attributes.end()) return -1;
  *value = it->second;
  return 0;
}

void HeadlessUi::ShowMessage(const char* title, const char* message) {
  // Messages go to the log under panel and control 0, as the title, a colon and the message; no
  // control's value changes.
  record(0, 0, std::string(title) + ": " + message);
}

std::string HeadlessUi::LastText(int panel, int control) const {
  const Value* v = find(panel, control);
  // Empty both for a control never set and for one that holds only a number.
  return v && v->hasText ? v->text : std::string();
}

void HeadlessUi::Clear() {
  m_values.clear();
  m_texts.clear();
}

HeadlessUi& UseHeadlessUserInterface() {
  // One instance for the whole program; each call installs it again and returns the same object,
  // so values set earlier stay.
  static HeadlessUi backend;
  SetUiBackend(&backend);
  return backend;
}
