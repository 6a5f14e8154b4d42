#pragma once

// A subject that hands one kind of message to the receivers registered with it,
// and the receiver side that windows inherit. Receivers are kept in the order
// they were added; a receiver leaves all its subjects when it is destroyed, so
// a later broadcast never reaches a window that is gone.

#include <map>

template <typename ReturnT, typename ParamT> class ReceiverImplBase;

template <typename ReturnT, typename ParamT> class ObserverImplBase {
public:
    virtual ~ObserverImplBase() = default;
    virtual void AddReceiver(ReceiverImplBase<ReturnT, ParamT>* receiver) = 0;
    virtual void RemoveReceiver(ReceiverImplBase<ReturnT, ParamT>* receiver) = 0;
    virtual ReturnT Broadcast(ParamT param) = 0;
    virtual ReturnT Notify(ParamT param) = 0;
};

template <typename ReturnT, typename ParamT> class ReceiverImplBase {
public:
    virtual ~ReceiverImplBase() = default;
    virtual void AddObserver(ObserverImplBase<ReturnT, ParamT>* observer) = 0;
    virtual void RemoveObserver() = 0;
    virtual ReturnT Receive(ParamT param) = 0;
    virtual ReturnT Respond(ParamT param, ObserverImplBase<ReturnT, ParamT>* observer) = 0;
};

template <typename ReturnT, typename ParamT>
class ObserverImpl : public ObserverImplBase<ReturnT, ParamT> {
public:
    using Receiver = ReceiverImplBase<ReturnT, ParamT>;

    void AddReceiver(Receiver* receiver) override {
        if (!receiver)
            return;
        m_receivers[m_count] = receiver;
        receiver->AddObserver(this);
        ++m_count;
    }

    void RemoveReceiver(Receiver* receiver) override {
        for (auto it = m_receivers.begin(); it != m_receivers.end(); ++it) {
            if (it->second == receiver) {
                m_receivers.erase(it);
                return;
            }
        }
    }

    ReturnT Broadcast(ParamT param) override {
        // A receiver may leave while it receives: walk a copy.
        const auto receivers = m_receivers;
        for (const auto& [key, receiver] : receivers) {
            (void)key;
            receiver->Receive(param);
        }
        return ReturnT();
    }

    ReturnT Notify(ParamT param) override {
        const auto receivers = m_receivers;
        for (const auto& [key, receiver] : receivers) {
            (void)key;
            receiver->Respond(param, this);
        }
        return ReturnT();
    }

    std::size_t ReceiverCount() const { return m_receivers.size(); }

private:
    std::map<int, Receiver*> m_receivers;
    int m_count = 0;
};

template <typename ReturnT, typename ParamT>
class ReceiverImpl : public ReceiverImplBase<ReturnT, ParamT> {
public:
    using Observer = ObserverImplBase<ReturnT, ParamT>;

    ReceiverImpl() = default;
    ReceiverImpl(const ReceiverImpl&) = delete;
    ReceiverImpl& operator=(const ReceiverImpl&) = delete;
    ~ReceiverImpl() override { RemoveObserver(); }

    void AddObserver(Observer* observer) override { m_observers[m_count++] = observer; }

    void RemoveObserver() override {
        const auto observers = m_observers;
        m_observers.clear();
        for (const auto& [key, observer] : observers) {
            (void)key;
            observer->RemoveReceiver(this);
        }
    }

    ReturnT Receive(ParamT param) override {
        (void)param;
        return ReturnT();
    }

    ReturnT Respond(ParamT param, Observer* observer) override {
        (void)param;
        (void)observer;
        return ReturnT();
    }

private:
    std::map<int, Observer*> m_observers;
    int m_count = 0;
};
