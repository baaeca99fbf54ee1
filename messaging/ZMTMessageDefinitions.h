#pragma once
// The message definition tree: groups of message definitions, each with named, typed parts.

#include "messaging/ZMTCollection.h"
#include "messaging/ZMTTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zmt {

class TZMTMessageManager;
class TZMTMessagesCollection;
class TZMTMessagesCollectionItem;
class TZMTMessagePartsCollection;
class TZMTCMsgQueueCollection;

// One part of a definition: a text value with typed access.
class TZMTMessagePartsCollectionitem {
public:
    explicit TZMTMessagePartsCollectionitem(TZMTMessagePartsCollection& owner);

    std::string name;
    std::string Description;
    TFieldType FieldType = TFieldType::ftString;
    std::string Value;

    std::string GetAsString() const;
    int32_t GetAsInteger() const;
    bool GetAsBoolean() const;
    double GetAsFloat() const;
    void SetAsString(const std::string& v);
    void SetAsInteger(int32_t v);
    void SetAsBoolean(bool v);
    void SetAsFloat(double v);

    std::string GetDisplayName() const { return name; }
    // The collection editor's rename: refuses a sibling's name (ignoring case) silently.
    void SetDisplayName(const std::string& Value);

    TZMTMessagePartsCollection& Collection() const { return owner_; }

private:
    TZMTMessagePartsCollection& owner_;
};

class TZMTMessagePartsCollection : public TZMTOwnedCollection<TZMTMessagePartsCollectionitem> {
public:
    TZMTMessagePartsCollectionitem* Add();
    TZMTMessagePartsCollectionitem* FindPart(std::string_view Name) const;
    TZMTMessagePartsCollectionitem* PartByName(std::string_view Name) const;
    void SetItem(int Index, const TZMTMessagePartsCollectionitem& Value);

    // Used only for name paths.
    std::string CollectionName;
};

// Per-definition settings for certified messaging.
class TZMTCertifiedMessagingSettings {
public:
    explicit TZMTCertifiedMessagingSettings(TZMTMessageManager* manager);
    ~TZMTCertifiedMessagingSettings();

    bool IsCertified = false;
    int32_t TTL = 200;
    int32_t QueueCapacity() const { return queueCapacity_; }
    void SetQueueCapacity(int32_t Value);
    TZMTQueueCapacityType QueueCapacityType = TZMTQueueCapacityType::ctDeleteFirst;
    int32_t QueueCapacityDelta = 100;
    TZMTCertificationLevel CertificationLevel = TZMTCertificationLevel::clnone;
    bool AckOnUniCastSend = false;
    bool AutoResendOnMultiCast = false;
    bool AutoResendonUniCast = false;
    int32_t Priority = 0;
    int32_t ResendInterval = 10;

    // 0 while uncertified; else 1 ... 999999, then 1 again.
    int32_t NextMessageSerial();
    // The resend queue (only the first of the two is ever filled).
    TZMTCMsgQueueCollection& Queue() { return *queue_; }
    TZMTMessageManager* Manager() const { return manager_; }

private:
    TZMTMessageManager* manager_;
    int32_t queueCapacity_ = 1000;
    int32_t messageSerial_ = 0;
    std::unique_ptr<TZMTCMsgQueueCollection> queue_;
};

// Names under which a generated protocol component exposes a message.
class TZMTSourceCreatorSettings {
public:
    explicit TZMTSourceCreatorSettings(std::string definitionName) : DefinitionName(std::move(definitionName)) {}

    const std::string& sendprocedurename() const { return send_; }
    const std::string& Eventname() const { return event_; }
    const std::string& BeforeSendProcedureName() const { return beforeSend_; }
    const std::string& AfterSendProcedureName() const { return afterSend_; }
    const std::string& BeforeProcessProcedureName() const { return beforeProcess_; }
    const std::string& AfterProcessProcedureName() const { return afterProcess_; }
    // "?" stores the generated name instead ("Send" + definition name, "On" + ...).
    void Setsendprocedurename(const std::string& v);
    void SetEventname(const std::string& v);
    void SetBeforeSendProcedureName(const std::string& v);
    void SetAfterSendProcedureName(const std::string& v);
    void SetBeforeProcessProcedureName(const std::string& v);
    void SetAfterProcessProcedureName(const std::string& v);

    bool useDefaultClientnetworkid = false;
    bool UseMasterNetworkidasDefaultSenderNetworkid = false;
    std::string DefinitionName;

private:
    std::string send_, event_, beforeSend_, afterSend_, beforeProcess_, afterProcess_;
};

// One message definition.
class TZMTMessagesCollectionItem {
public:
    explicit TZMTMessagesCollectionItem(TZMTMessagesCollection& owner);
    ~TZMTMessagesCollectionItem();

    const std::string& name() const { return name_; }
    // Also renames the parts collection and the source-creator settings.
    void Setname(const std::string& Value);
    std::string Description;
    std::string Trigger;
    TZMTTriggerEvent Ontrigger;
    TZMTMessagePartsCollection messageparts;
    TZMTCertifiedMessagingSettings CertifiedMessagingSettings;
    TZMTSourceCreatorSettings SourceCreatorSettings;
    const std::string& UserLevelLogMessage() const { return userLevelLogMessage_; }
    // "?" generates a template from the name and the parts present now.
    void SetUserLevelLogMessage(const std::string& Value);
    TZMTUserlevelLogEvent OnUserLevelLog;

    TZMTMessagePartsCollectionitem* PartByName(std::string_view Name) const;
    TZMTMessagePartsCollectionitem* FindPart(std::string_view Name) const;
    void FillMessage(TZMTMessageStruc& MsgStruc) const;
    std::string ExpandUserLevelLog() const;

    std::string GetDisplayName() const { return name_; }
    void SetDisplayName(const std::string& Value);

    TZMTMessagesCollection& Collection() const { return owner_; }

private:
    TZMTMessagesCollection& owner_;
    std::string name_;
    std::string userLevelLogMessage_;
};

class TZMTMessagesCollection : public TZMTOwnedCollection<TZMTMessagesCollectionItem> {
public:
    TZMTMessagesCollection(TZMTMessageManager* manager, std::string delimiter, std::string name)
            : MessageDelimiter(std::move(delimiter)), CollectionName(std::move(name)), manager_(manager)
    {
    }

    TZMTMessagesCollectionItem* Add();
    TZMTMessagesCollectionItem* ItemByName(const std::string& Name) const;
    TZMTMessagesCollectionItem* ItemByTrigger(const std::string& Trigger) const;
    void SetItem(int Index, const TZMTMessagesCollectionItem& Value);

    // The manager's delimiter, refreshed by the manager's delimiter setter.
    std::string MessageDelimiter;
    std::string CollectionName;
    TZMTMessageManager* Manager() const { return manager_; }

protected:
    void Changed() override;

private:
    TZMTMessageManager* manager_;
};

class TZMTMessageGroupCollection;

// One message group.
class TZMTMessageGroupInfo {
public:
    explicit TZMTMessageGroupInfo(TZMTMessageGroupCollection& owner);

    TZMTMessagesCollection Messages;
    const std::string& Name() const { return name_; }
    void SetName(const std::string& Value);
    TZMTLogEvent OnLog;
    TZMTDataInEvent OnDataIn;

    // A view: a received trigger is a piece of the message text.
    TZMTMessagesCollectionItem* MessageByTrigger(std::string_view Trigger) const;
    void FillMessage(const std::string& Trigger, TZMTMessageStruc& MsgStruc) const;
    void ProcessMessage(int32_t ConnectionId, const std::string& SenderNetworkId, const std::string& ClientNetworkId,
                        const std::string& Datagram, const std::string& SourceAddress, uint16_t SourcePort);
    void DispatchMessage(int32_t ConnectionId, const std::string& SenderNetworkId, const std::string& ClientNetworkId,
                         const std::string& SourceAddress, uint16_t SourcePort, const std::string& Datagram);
    // DispatchMessage on a text already cut after its trigger: Data is the rest.
    void DispatchParts(int32_t ConnectionId, const std::string& SenderNetworkId, const std::string& ClientNetworkId,
                       const std::string& SourceAddress, uint16_t SourcePort, std::string_view Trigger,
                       std::string_view Data);

    std::string GetDisplayName() const { return name_; }
    void SetDisplayName(const std::string& Value);

    TZMTMessageGroupCollection& Collection() const { return owner_; }
    TZMTMessageManager* Manager() const;

private:
    TZMTMessageGroupCollection& owner_;
    std::string name_;
};

class TZMTMessageGroupCollection : public TZMTOwnedCollection<TZMTMessageGroupInfo> {
public:
    explicit TZMTMessageGroupCollection(TZMTMessageManager* manager) : manager_(manager) {}

    TZMTMessageGroupInfo* Add();
    TZMTMessageGroupInfo* GroupByName(std::string_view Name) const;
    TZMTMessageGroupInfo* GroupByTrigger(const std::string& Trigger) const;
    TZMTMessagesCollectionItem* MessageByTrigger(const std::string& Trigger) const;

    TZMTMessageManager* Manager() const { return manager_; }

    // Where a trigger is defined: the later group wins, and in a group the first definition.
    struct TriggerEntry {
        TZMTMessageGroupInfo* group = nullptr;
        TZMTMessagesCollectionItem* item = nullptr;
    };
    // Found through an index built when groups or definitions came or went since the last
    // look-up. A trigger set straight on a definition is caught on the hit, which checks the
    // definition's trigger, and on the miss, which looks the slow way and rebuilds on a find.
    TriggerEntry FindTrigger(std::string_view Trigger) const;

protected:
    void Changed() override;

private:
    TriggerEntry ScanTrigger(std::string_view Trigger) const;
    void IndexTriggers() const;

    TZMTMessageManager* manager_;
    // Looked up by views too: a received trigger is a piece of the message text.
    struct ViewHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view Text) const { return std::hash<std::string_view>{}(Text); }
    };
    mutable std::unordered_map<std::string, TriggerEntry, ViewHash, std::equal_to<>> triggers_;
    mutable uint64_t indexedGeneration_ = 0;
    mutable TriggerEntry last_;
};

} // namespace zmt
