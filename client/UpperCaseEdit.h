#pragma once
// An edit field that holds upper-case text of a limited length, as the login fields do.

class QLineEdit;

namespace client {

// Edit turns what is typed or set into upper case (letters whose upper case the system's
// single-byte texts can carry) and holds at most MaxLength characters. A character those texts
// cannot carry is refused as it is typed, so what the field holds is what the login sends.
void MakeUpperCaseEdit(QLineEdit& Edit, int MaxLength);

} // namespace client
