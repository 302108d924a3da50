#pragma once

#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <vector>

#include "platform/leanback/Object.h"

namespace Tavro::Platform {

class View;
class ViewGroup;

// Makes and fills the views of one kind of item. A view holder is made once per card and bound
// to an item; it is unbound before it is bound to another item (or again to a replaced one).
class Presenter {
public:
    class ViewHolder {
    public:
        explicit ViewHolder(std::shared_ptr<View> view);
        virtual ~ViewHolder() = default;
        ViewHolder(const ViewHolder&) = delete;
        ViewHolder& operator=(const ViewHolder&) = delete;

        const std::shared_ptr<View>& GetView() const { return m_view; }
        // The item bound now (none while unbound), kept by whoever binds the holder.
        const std::shared_ptr<Object>& GetBoundItem() const { return m_boundItem; }
        void SetBoundItem(std::shared_ptr<Object> item) { m_boundItem = std::move(item); }

    private:
        std::shared_ptr<View> m_view;
        std::shared_ptr<Object> m_boundItem;
    };

    virtual ~Presenter() = default;

    // parent is the group the view will live in (its context is the one to use).
    virtual std::shared_ptr<ViewHolder> OnCreateViewHolder(ViewGroup* parent) = 0;
    virtual void OnBindViewHolder(ViewHolder& viewHolder, const std::shared_ptr<Object>& item) = 0;
    virtual void OnUnbindViewHolder(ViewHolder& viewHolder) = 0;
    virtual void OnViewAttachedToWindow(ViewHolder& viewHolder) { (void)viewHolder; }
    virtual void OnViewDetachedFromWindow(ViewHolder& viewHolder) { (void)viewHolder; }
};

// Work to run on a view holder once it exists (selection restore uses one).
class ViewHolderTask {
public:
    virtual ~ViewHolderTask() = default;
    virtual void Run(Presenter::ViewHolder& viewHolder) = 0;
};

// Picks the presenter of an item.
class PresenterSelector {
public:
    virtual ~PresenterSelector() = default;
    // None when no presenter fits.
    virtual std::shared_ptr<Presenter> GetPresenter(const std::shared_ptr<Object>& item) const = 0;
    virtual std::vector<std::shared_ptr<Presenter>> GetPresenters() const = 0;
};

// One presenter for every item.
class SinglePresenterSelector : public PresenterSelector {
public:
    explicit SinglePresenterSelector(std::shared_ptr<Presenter> presenter);
    std::shared_ptr<Presenter> GetPresenter(const std::shared_ptr<Object>&) const override { return m_presenter; }
    std::vector<std::shared_ptr<Presenter>> GetPresenters() const override { return {m_presenter}; }

private:
    std::shared_ptr<Presenter> m_presenter;
};

// A presenter per exact item class (typeid); a fallback, when set, takes the rest.
class ClassPresenterSelector : public PresenterSelector {
public:
    ClassPresenterSelector& AddClassPresenter(std::type_index type, std::shared_ptr<Presenter> presenter);
    template <class T>
    ClassPresenterSelector& AddClassPresenter(std::shared_ptr<Presenter> presenter) {
        return AddClassPresenter(std::type_index(typeid(T)), std::move(presenter));
    }
    ClassPresenterSelector& SetFallbackPresenter(std::shared_ptr<Presenter> presenter);
    std::shared_ptr<Presenter> GetPresenter(const std::shared_ptr<Object>& item) const override;
    std::vector<std::shared_ptr<Presenter>> GetPresenters() const override;

private:
    std::map<std::type_index, std::shared_ptr<Presenter>> m_presenters;
    std::vector<std::shared_ptr<Presenter>> m_order;
    std::shared_ptr<Presenter> m_fallback;
};

}  // namespace Tavro::Platform
