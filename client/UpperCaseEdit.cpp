/*
 * Puts a validator on an edit field that rewrites its input in upper case.
 */
#include "UpperCaseEdit.h"

#include <QLineEdit>
#include <QValidator>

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
            // Some letters have their upper case outside Latin-1, such as ÿ (U+0178); they stay as
            // typed.
            if (upper.unicode() <= 0xFF) character = upper;
        }
        return Acceptable;
    }
};

} // namespace

void MakeUpperCaseEdit(QLineEdit& Edit, int MaxLength)
{
    Edit.setMaxLength(MaxLength);
    // Edit is the validator's parent and frees it.
    Edit.setValidator(new TUpperCaseValidator(&Edit));
}

} // namespace client
