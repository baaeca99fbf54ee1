#pragma once
// The progress window of an update's download, driven by the download's three notifications:
// ShowUpdateProgress and SetUpdateSize when it begins, UpdateProgress as bytes arrive,
// CloseUpdateProgress at its end.

#include "client/update/UpdateHttpGet.h"

#include <QWidget>

#include <cstdint>

class QLabel;
class QPlainTextEdit;
class QProgressBar;

namespace client {

class TfrmClientUpdateForm : public QWidget {
public:
    TfrmClientUpdateForm();

    QPlainTextEdit* Memo1 = nullptr;
    QLabel* Label2 = nullptr;
    QProgressBar* PBar = nullptr;
    // When the download began, on the performance counter's millisecond scale (MonotonicClock.h).
    int64_t StartTime = 0;
};

// The current window; null before the first update.
TfrmClientUpdateForm* frmClientUpdateForm();

// Makes a new window (freeing the one before), takes the start time and shows it in front.
void ShowUpdateProgress();
// The bar runs from 0 to Size.
void SetUpdateSize(int64_t Size);
// Shows Count bytes received and the time since the start (minutes and seconds, hours left out).
void UpdateProgress(int64_t Count);
// Hides the window.
void CloseUpdateProgress();

// The window as a download's progress: shown and sized when the body begins, closed at its end.
TGetProgress UpdateWindowProgress();

} // namespace client
