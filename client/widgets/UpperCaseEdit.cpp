/*
 * Converts text in a validator, which rewrites the input in place as it checks it, and widens the
 * length limit for stored texts.
 */
#include "client/widgets/UpperCaseEdit.h"

#include "platform/Latin1.h"

#include <QValidator>

#include <algorithm>

namespace client {
namespace {

class TUpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& Input, int& /*Position*/) const override
    {
        for (QChar& character : Input) {
            if (character.unicode() > 0xFF) return Invalid;
            const QChar upper = character.toUpper();
            // "é" becomes "É", but "ÿ" stays as it is because its upper case lies above 0xFF.
            if (upper.unicode() <= 0xFF) character = upper;
        }
        return Acceptable;
    }
};

} // namespace

TUpperCaseEdit::TUpperCaseEdit(int TypedLimit, QWidget* Parent) : QLineEdit(Parent), typedLimit_(TypedLimit)
{
    setMaxLength(TypedLimit);
    setValidator(new TUpperCaseValidator(this));
}

void TUpperCaseEdit::SetStoredText(const std::string& Text)
{
    const QString text = platform::FromLatin1(Text);
    // The limit must grow before setText, which would cut the text. With a limit of 10, a stored
    // 14 characters raise it to 14, and a later short text brings it back to 10.
    setMaxLength(std::max(typedLimit_, static_cast<int>(text.size())));
    setText(text);
}

} // namespace client
