#pragma once

// A quick text-only pagination of a compile for the studio's device preview:
// how many lines each piece of text takes on a chosen device page, with no
// writer involved. Also the preview screen's state (device, current page,
// pages) without its widgets.

#include <QString>
#include <cstdint>
#include <vector>

#include "features/documents/domain/document_entity.h"
#include "features/export/domain/entities/compile_settings.h"

namespace tellwick::exporting {

enum class DevicePreset : std::uint8_t { kindle, paperback, letter, a4 };

struct DevicePresetInfo {
  QString label;
  double width;   // points
  double height;
};
const DevicePresetInfo& devicePresetInfo(DevicePreset device);
const std::vector<DevicePreset>& allDevicePresets();

enum class SimulatedElementType : std::uint8_t { title, chapterHeading, body, sceneBreak, tocEntry };

struct SimulatedElement {
  QString text;
  SimulatedElementType type;
  friend bool operator==(const SimulatedElement&, const SimulatedElement&) = default;
};

struct SimulatedPage {
  std::vector<SimulatedElement> elements;
  int pageNumber = 1;  // from 1
};

class PageSimulator {
 public:
  PageSimulator(CompileSettings settings, DevicePreset device, std::vector<binder::DocumentEntity> documents);

  // Never empty.
  std::vector<SimulatedPage> paginate() const;

  // The page's line capacity and characters per line, each within its bounds
  // whatever the settings say.
  int linesPerPage() const;
  int charactersPerLine() const;

  // The plain text of stored content: document JSON by its nodes, anything
  // else as it is.
  static QString extractPlainText(const std::string& content);

 private:
  std::vector<SimulatedElement> elements() const;

  CompileSettings settings_;
  DevicePreset device_;
  std::vector<binder::DocumentEntity> documents_;
};

// The state of the studio's preview screen.
class ExportPreviewState {
 public:
  ExportPreviewState(CompileSettings settings, std::vector<binder::DocumentEntity> documents);

  DevicePreset device() const { return device_; }
  int currentPage() const { return currentPage_; }
  const std::vector<SimulatedPage>& pages() const { return pages_; }

  // Back to the first page, simulated again.
  void selectDevice(DevicePreset device);
  // Clamped to the pages there are.
  void setCurrentPage(int index);

 private:
  void paginate();

  CompileSettings settings_;
  std::vector<binder::DocumentEntity> documents_;
  DevicePreset device_ = DevicePreset::kindle;
  int currentPage_ = 0;
  std::vector<SimulatedPage> pages_;
};

}  // namespace tellwick::exporting
