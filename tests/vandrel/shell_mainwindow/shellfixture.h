#pragma once
// The program's main window over a temporary program directory and registry,
// with the message boxes recorded and the desktop replaced by a recorder.

#include "tests/vandrel/support/mainwindow/mainwindowtest.h"
#include "vandrel/shell/myshellwindow.h"
#include "platform/core/filenames.h"
#include "vexaclas/core/registry.h"

namespace shelltest {

using mainwindowtest::kCU;
using mainwindowtest::key;
using mainwindowtest::writeFile;

// The real main window.
class ShellTest : public mainwindowtest::MainWindowTest<vandrel::MYSHELLWINDOW> {};

}  // namespace shelltest
