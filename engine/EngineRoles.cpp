// The handlers that only the hall clock and the gateway engine act on. The remote buyer, the one
// role this program runs, receives none of these.

#include "UnOmhoogDraaiEngine.h"

namespace engine {

using zmt::TZMTMessagePartsCollection;

void TOmhoogDraaiEngine::ReceiveBevestiging(TZMTMessagePartsCollection&) {}

void TOmhoogDraaiEngine::ReceiveBevestigingZaal(TZMTMessagePartsCollection&) {}

void TOmhoogDraaiEngine::ReceiveBuyerCount(TZMTMessagePartsCollection&) {}

void TOmhoogDraaiEngine::ReceiveBuyerLineCheck(TZMTMessagePartsCollection&) {}

} // namespace engine
