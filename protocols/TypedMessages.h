#pragma once
// The one receive template and the one send template behind every generated message method:
// typed values in and out of a definition's parts, in part order, by the part's C++ type.

#include "protocols/ProtocolComponent.h"

#include <array>
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

namespace protocols {

namespace detail {

template <class Value>
Value ReadPart(const zmt::TZMTMessagePartsCollectionitem* part)
{
    if constexpr (std::is_same_v<Value, std::string>)
        // The value itself, as GetAsString gives it, without the call.
        return part ? part->Value : std::string();
    else if constexpr (std::is_same_v<Value, bool>)
        return part && part->GetAsBoolean();
    else if constexpr (std::is_same_v<Value, int32_t>)
        return part ? part->GetAsInteger() : 0;
    else {
        static_assert(std::is_same_v<Value, double>, "a part is text, integer, Boolean or float");
        return part ? part->GetAsFloat() : 0.0;
    }
}

template <class Value>
void WritePart(zmt::TZMTMessagePartsCollectionitem* part, const Value& value)
{
    if (!part) return;
    if constexpr (std::is_same_v<Value, std::string>)
        part->SetAsString(value);
    else if constexpr (std::is_same_v<Value, bool>)
        part->SetAsBoolean(value);
    else if constexpr (std::is_same_v<Value, int32_t>)
        part->SetAsInteger(value);
    else {
        static_assert(std::is_same_v<Value, double>, "a part is text, integer, Boolean or float");
        part->SetAsFloat(value);
    }
}

// The parts that the definition's part names find, in part order. The component builds the parts
// in catalogue order, and the catalogue's names differ ignoring case: so part k, when it carries
// the k-th name and each part before it carried its own, is the first part of that name. Any
// other part is looked up by name.
template <std::size_t N>
std::array<zmt::TZMTMessagePartsCollectionitem*, N> LocateParts(const TDefinitionRow& Definition,
                                                                const zmt::TZMTMessagePartsCollection& Parts)
{
    std::array<zmt::TZMTMessagePartsCollectionitem*, N> found{};
    bool inOrder = true;
    for (std::size_t k = 0; k < N && k < Definition.Parts.size(); ++k) {
        const std::string_view name = Definition.Parts[k].Name;
        zmt::TZMTMessagePartsCollectionitem* at = inOrder ? Parts.GetItem(static_cast<int>(k)) : nullptr;
        inOrder = at && at->name == name;
        found[k] = inOrder ? at : Parts.PartByName(name);
    }
    return found;
}

template <class... Values, std::size_t... Index>
std::tuple<Values...> ReadParts(const TDefinitionRow& Definition, const zmt::TZMTMessagePartsCollection& Parts,
                                std::index_sequence<Index...>)
{
    [[maybe_unused]] const auto found = LocateParts<sizeof...(Values)>(Definition, Parts);
    return {ReadPart<Values>(found[Index])...};
}

template <class... Values, std::size_t... Index>
void WriteParts(const TDefinitionRow& Definition, zmt::TZMTMessagesCollectionItem& Item, std::index_sequence<Index...>,
                const Values&... values)
{
    [[maybe_unused]] const auto found = LocateParts<sizeof...(Values)>(Definition, Item.messageparts);
    (WritePart(found[Index], values), ...);
}

} // namespace detail

// The receive method of one message: reads its parts once, then raises Event through the
// delivery rules of the component. Event is read again for every pass: a handler may change it.
template <class... Params>
void ReceiveTyped(TProtocolComponent& Component, const TDefinitionRow& Definition, const TReceivedMessage& Message,
                  const zmt::TZMTMessagePartsCollection& Parts,
                  const std::function<void(const std::string&, const std::string&, Params...)>& Event)
{
    const auto values =
        detail::ReadParts<std::decay_t<Params>...>(Definition, Parts, std::index_sequence_for<Params...>{});
    // The pass holds one reference only, so that handing it on costs no allocation.
    const auto received = std::tie(Event, Message.SenderNetworkId, values);
    Component.DeliverReceived(Definition, Message, [&received](const std::string& Addressee) {
        // A copy: the handler may replace or clear the event while it runs.
        const auto handler = std::get<0>(received);
        if (!handler) return;
        // Named references, not structured bindings: clang before 16 cannot capture those.
        const std::string& sender = std::get<1>(received);
        std::apply([&](const auto&... value) { handler(sender, Addressee, value...); }, std::get<2>(received));
    });
}

// The send method of one message: the route walk of the component, filling the definition's
// parts with the values for every copy that goes out. Sender and destination are copies: the
// walk lets events run, and the texts they were given may change meanwhile.
// NOLINTBEGIN(performance-unnecessary-value-param): the copies above
template <class... Values>
void SendTyped(TProtocolComponent& Component, const TDefinitionRow& Definition, std::string SenderNetworkId,
               std::string Clientnetworkid, const Values&... values)
{
    Component.SendAlongRoutes(Definition, SenderNetworkId, Clientnetworkid, [&](zmt::TZMTMessagesCollectionItem& Item) {
        detail::WriteParts(Definition, Item, std::index_sequence_for<Values...>{}, values...);
    });
}
// NOLINTEND(performance-unnecessary-value-param)

// The signature of every receive method: that of a definition's Ontrigger.
template <class Component>
using TReceiveMethod = void (Component::*)(int32_t, const std::string&, const std::string&,
                                           zmt::TZMTMessagePartsCollection&, const std::string&, const std::string&,
                                           int32_t);

// Binds the n-th definition's Ontrigger to the n-th receive method. The call goes through the
// virtual table, so a descendant's override is what runs.
template <class Component, std::size_t N>
void BindReceiveMethods(Component& component, const TDefinitionRow (&Definitions)[N],
                        const TReceiveMethod<Component> (&Methods)[N])
{
    for (std::size_t n = 0; n < N; ++n) {
        zmt::TZMTMessageGroupInfo* group = component.MessageGroupByName(Definitions[n].Group);
        zmt::TZMTMessagesCollectionItem* item = group ? group->MessageByTrigger(Definitions[n].Trigger) : nullptr;
        if (!item) continue;
        item->Ontrigger = [&component, method = Methods[n]](
                              int32_t Aconnectionid, const std::string& SenderNetworkId,
                              const std::string& ClientNetworkid, zmt::TZMTMessagePartsCollection& MsgStruc,
                              const std::string& TriggerName, const std::string& sourceAddress, int32_t SourcePort) {
            (component.*method)(Aconnectionid, SenderNetworkId, ClientNetworkid, MsgStruc, TriggerName, sourceAddress,
                                SourcePort);
        };
    }
}

} // namespace protocols
