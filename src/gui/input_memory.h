#pragma once
// A tool's inputs kept between sessions: its list boxes, line boxes, check and radio buttons,
// choices and number boxes are written to one file of the program folder when its window closes
// (or the program ends) and put back when it opens again. The very first opening shows the
// tool's samples. Secrets are never kept: password boxes (a token, a password) and boxes marked
// with forget_input() stay out of the file.
#include <QString>

#include <string>

class QWidget;

namespace tessaly {

// Keeps the inputs of the controls under `root` (a tool window or a main-window page) in `file`
// of the program folder, when the window services in force remember inputs: what the file holds
// is put back now, and the controls are written back to it when root's window closes and when
// the program ends. A control is known by its objectName (unnamed ones are not kept).
void remember_inputs(QWidget* root, const std::string& file);

// Keeps the control out of remember_inputs: a box its tool fills from a file of its own, or one
// that holds a secret without hiding it.
void forget_input(QWidget* control);

// The file of a tool window or a page ("记住的输入/窗口22.txt", "记住的输入/页面2.txt").
std::string input_memory_file(int window, int page);

// What remember_inputs writes and reads, for a test's look at them: the controls' values as the
// file holds them, and putting a file's values back.
std::string remembered_inputs(QWidget* root);
void restore_inputs(QWidget* root, const std::string& bytes);

}  // namespace tessaly
