#pragma once
// Every drawing test starts from the program's start-up state: the fixture
// puts each process-wide drawing variable back to its initial value, so the
// tests do not depend on their order or on sharing a process.

#include "RecordingCanvas.h"

#include <gtest/gtest.h>

class TDrawingTest : public ::testing::Test {
protected:
  void SetUp() override;
  TRecordingCanvas Canvas;
};
