#pragma once

#include "windows/settings_rows.h"

#include <QWidget>

class Defaults;
class LoginItem;

/// A slider runs over this many steps: fine enough to be continuous to the hand.
inline constexpr int sliderSteps = 1000;

/// The slider position of a setting's value, clamped to the slider's range.
int sliderPosition(double value, double low, double high);
/// The setting's value at a slider position.
double sliderValue(int position, double low, double high);

/// The widget of one form row, built from its table entry: its control shows the key's current
/// value, writes the key as soon as it is changed, follows the key when it changes in the store
/// while the window is open, and is greyed out while the row's gate is closed.
///
/// Each control is named (objectName) after the key it writes, "login" for the login switch,
/// "fontPreview" for the handwriting sample, "version" for the version text, and each button
/// after its action.
QWidget* makeRow(const Row& row, Defaults& store, LoginItem& login, QWidget* parent);
