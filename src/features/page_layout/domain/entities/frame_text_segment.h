#pragma once

// The part of a flow chain's text that falls into one frame: the lines it
// holds, counted per source paragraph, and where in the source they start
// and stop.

#include <QString>

namespace tellwick::page_layout {

// A place in a chain's source: the paragraph and a UTF-16 offset within it.
struct FlowPosition {
  int paragraph = 0;
  int offset = 0;
  friend bool operator==(const FlowPosition&, const FlowPosition&) = default;
  friend bool operator<(const FlowPosition& a, const FlowPosition& b) {
    return a.paragraph != b.paragraph ? a.paragraph < b.paragraph : a.offset < b.offset;
  }
};

struct FrameTextSegment {
  QString elementId;  // the flow frame
  // The first and last line held (inclusive), each as paragraph and line
  // within it; meaningless when lineCount is 0.
  int firstBlock = 0;
  int firstLine = 0;
  int lastBlock = 0;
  int lastLine = 0;
  int lineCount = 0;
  // The source text held: [start, end).
  FlowPosition start;
  FlowPosition end;
  // The node ids of the first and last paragraph held; empty without lines.
  QString firstNodeId;
  QString lastNodeId;
  // Text follows that no frame of the chain holds (set on the last frame).
  bool overset = false;

  bool isEmpty() const { return lineCount == 0; }
  friend bool operator==(const FrameTextSegment&, const FrameTextSegment&) = default;
};

}  // namespace tellwick::page_layout
