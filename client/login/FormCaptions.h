#pragma once
// Gives a form's controls the captions of a language table, found by the controls' names.

class QWidget;

namespace client {

class TMultiLang;

// Every control of Form whose object name is a key of Texts gets that key's text of the active
// language: a button or label its text, a group box its title, a tab page its tab's text.
// Controls without a key keep what they show.
void ApplyCaptions(const TMultiLang& Texts, QWidget& Form);

} // namespace client
