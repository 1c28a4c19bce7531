// A top-level panel's position, size and state as text, for the settings.
#include <QByteArray>
#include <QWidget>
#include <string>

#include "platform/widgets/ui_internal.h"

namespace widgets_ui {

std::string PanelGeometry(int panel) {
  ui_internal::Panel* p = ui_internal::panel(panel);
  if (!p) return std::string();
  return p->widget->saveGeometry().toBase64().toStdString();
}

int RestorePanelGeometry(int panel, const std::string& geometry) {
  ui_internal::Panel* p = ui_internal::panel(panel);
  if (!p || geometry.empty()) return -1;
  return p->widget->restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(geometry)))
             ? 0
             : -1;
}

}  // namespace widgets_ui
