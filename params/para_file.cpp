#include "params/para_file.h"

#include <filesystem>
#include <string>

#include "state/globals.h"
#include "link/exchange.h"
#include "params/page_copy.h"
#include "params/panel_binding.h"
#include "params/para_file_io.h"
#include "platform/file_output.h"
#include "platform/settings.h"
#include "platform/ui.h"

namespace {

// The name without its folder: the status line has room for the name, not for the path.
std::string fileNameOnly(const char* path) {
  return std::filesystem::path(path).filename().string();
}

}  // namespace

std::string DialogFolder(const char* key) {
  const std::string remembered = LoadSetting(key);
  std::error_code ec;
  if (!remembered.empty() && std::filesystem::is_directory(remembered, ec)) return remembered;
  return DefaultDocumentsFolder();
}

void RememberDialogFolder(const char* key, const char* chosenPath) {
  StoreSetting(key, std::filesystem::path(chosenPath).parent_path().string());
}

void SendParaToFile() {
  GetPanelValues();
  uint16_t values[parafile::kValues];
  for (int page = 0; page < 2; ++page) {
    CopyVarsToPP(page);
    for (int k = 0; k < PNUM; ++k) values[page * PNUM + k] = pp[k];
  }
  // A write that fails must say so: the old file (if any) is still there, untouched.
  std::string reason;
  if (!parafile::WriteParaFile(file_name, values, &reason)) {
    ShowStatusText(fileout::FitText("Error writing ", fileNameOnly(file_name),
                                    ": " + reason + " - old file kept!", kTextLen)
                       .c_str());
    return;
  }
  ShowStatusText(("Parameter file saved: " + fileNameOnly(file_name)).c_str());
}

int ReadParaFromFile() {
  // Both patterns, so that a file saved under either name can be loaded back.
  const std::string folder = DialogFolder(kLoadFolderKey);
  const int chosen = FileSelectPopup(folder.c_str(), "ORVEXpara.dat", "*.dat;*.cfg",
                                     "ORVEX-Parameter-File", VAL_LOAD_BUTTON, 0, 1, 1, 1,
                                     file_name, sizeof file_name);
  if (chosen <= 0) return 0;
  RememberDialogFolder(kLoadFolderKey, file_name);

  uint16_t values[parafile::kValues];
  const parafile::ReadResult result = parafile::ReadParaFile(file_name, values);
  if (result.error != parafile::ReadError::None) {
    // The block stays as it was; the text replaces an older one that would mislead.
    ShowStatusText(parafile::ReadErrorText(result).c_str());
    return 0;
  }
  for (int page = 0; page < 2; ++page) {
    for (int k = 0; k < PNUM; ++k) pp[k] = values[page * PNUM + k];
    CopyPPtoVars(static_cast<uint16_t>(page));
  }
  // Replaces whatever the status line said before, a refused file's reason among them.
  ShowStatusText(("Parameter file loaded: " + fileNameOnly(file_name)).c_str());
  return 1;
}
