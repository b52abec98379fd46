/*
 * Relays the signals of the followed list and of the DetailState as the controller's own, and
 * works out both loading flags from those objects at the moment of reading. Until follow() has
 * run, the list counts as idle.
 */
#include "foundation/controller/register_controller.h"

#include "foundation/list/detail_state.h"
#include "foundation/list/paged_list.h"

RegisterController::RegisterController() : _details(new DetailState(QString(), DetailState::integerIds(), this))
{
    connect(_details, &DetailState::changed, this, &RegisterController::detailsChanged);
}

void RegisterController::follow(PagedListBase* list)
{
    _list = list;
    connect(list->state(), &PagedListState::loadingChanged, this, &RegisterController::isLoadingChanged);
    // Shares the signal above because isLoading() covers both kinds of load; without it, bindings
    // would miss an append.
    connect(list->state(), &PagedListState::loadingMoreChanged, this, &RegisterController::isLoadingChanged);
}

bool RegisterController::isLoading() const
{
    return _list && (_list->state()->isLoading() || _list->state()->isLoadingMore());
}

bool RegisterController::isLoadingDetails() const { return _details->isLoading(); }

void RegisterController::clearRegister()
{
    if (_list)
        _list->reset();
    _details->setRouteId(QString());
    _details->clear();
}
