#pragma once
// An edit field that holds upper-case text, as the login fields do: what is typed or set turns
// upper case (letters whose upper case the system's single-byte texts can carry), and a character
// those texts cannot carry is refused, so what the field holds is what the login sends.

#include <QLineEdit>

#include <string>

namespace client {

class TUpperCaseEdit : public QLineEdit {
public:
    // At most TypedLimit characters can be typed.
    explicit TUpperCaseEdit(int TypedLimit, QWidget* Parent = nullptr);

    // Shows a text of the settings (single-byte) whole, even one longer than may be typed, so
    // that handing the field's text back never cuts a stored value short; what is typed stays
    // within the limit or the stored text's length. An empty text empties the field.
    void SetStoredText(const std::string& Text);

private:
    int typedLimit_;
};

} // namespace client
