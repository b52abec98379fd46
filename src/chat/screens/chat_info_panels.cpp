/*
 * Builds the side panels that show the open conversation's contact or group, and the media card
 * both of them embed. Each constructor lays out its fixed widgets once, connects the
 * ChatController's change signals to a refresh method and calls that method to fill in the first
 * values. The refresh methods read the controller again and rebuild only the variable parts:
 * thumbnails, property or unit cards, and member lines. Clicks go back to the controller as view
 * switches, or start a coroutine that picks the ChatActions flow by a short action key. The
 * helpers in the unnamed namespace give the panels their common frame, cards and action rows.
 */
#include "chat/screens/chat_info_panels.h"

#include "chat/controllers/chat_controller.h"
#include "chat/models/chat_details.h"
#include "chat/models/chat_labels.h"
#include "chat/screens/chat_actions.h"
#include "chat/screens/chat_conversation_header.h"
#include "chat/screens/chat_media_preview_dialog.h"
#include "chat/screens/chat_people_dialogs.h"
#include "chat/screens/chat_screen_style.h"
#include "chat/screens/group_members_widget.h"
#include "foundation/async.h"
#include "foundation/http/storage_network.h"
#include "foundation/list/json_rows_model.h"
#include "ui/dialogs/loading_card.h"
#include "ui/list/list_views.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/avatar_utils.h"
#include "ui/widgets/cached_image_widget.h"
#include "ui/widgets/card.h"
#include "ui/widgets/load_states.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Used as the fixed width of a panel on wide layouts, and also by the media card as the upper
// limit and the fallback when it works out its thumbnail size.
constexpr int kPanelWidth = 350;

// Only a null or missing value takes the fallback. An empty string in the row counts as a value
// and goes on through ChatRows::textOf.
QString textOr(const QJsonValue& v, const QString& fallback)
{
    return v.isNull() || v.isUndefined() ? fallback : ChatRows::textOf(v);
}

// 350 wide from the tablet class up (a large desktop too), the pane's full width on a phone.
void followPanelWidth(QWidget* panel, WidthFollower* width)
{
    // The connection below has the panel as its context, so it ends with the panel and the
    // captured panel pointer is not used after that.
    const auto apply = [panel, width] {
        const WidthClass c = width->widthClass();
        if (c != WidthClass::Mobile) {
            // Equal minimum and maximum widths fix the panel at 350, whatever the layout around it
            // would offer.
            panel->setMinimumWidth(kPanelWidth);
            panel->setMaximumWidth(kPanelWidth);
        } else {
            // Both limits have to be lifted here, because an earlier pass on a wider layout may
            // have left them at 350.
            panel->setMinimumWidth(0);
            panel->setMaximumWidth(QWIDGETSIZE_MAX);
        }
    };
    QObject::connect(width, &WidthFollower::crossed, panel, apply);
    // Connecting does not run the lambda, so this call sets the width for the class in force when
    // the panel is built.
    apply();
}

// The panel's frame: the back arrow (hides the details) and the title over a scrolling column of cards.
QVBoxLayout* panelFrame(QWidget* panel, ChatController& chat, const QString& title, const QString& backName)
{
    const AppTheme theme = ThemeController::current();
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(8, 6, 8, 6);
    auto* back = UiKit::backButton(theme.textPrimary);
    back->setObjectName(backName);
    // The click handler holds a guarded pointer because its connection lives as long as the panel,
    // which may be longer than the controller. Once the controller is gone the arrow does nothing.
    QPointer<ChatController> guard(&chat);
    QObject::connect(back, &QToolButton::clicked, panel, [guard] {
        if (guard)
            guard->setShowDetails(false);
    });
    bar->addWidget(back);
    bar->addWidget(PlainLabel::make(title, 18, 700, theme.textPrimary, QStringLiteral("panelTitle")), 1);
    outer->addLayout(bar);
    auto* content = new QWidget();
    // This is the column handed back to the caller, which adds its cards to it after the frame is
    // complete. Both panels end it with a stretch, so that spare height gathers below the last
    // card instead of spreading the cards apart.
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 8, 12, 32);
    column->setSpacing(12);
    auto* scroll = UiKit::transparentScroll(content);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll, 1);
    return column;
}

// Returns the card and hands its inner layout back through `column`. The card has no parent yet,
// so the caller must put it in a layout, which then takes it over. Callers do both in one
// statement, as in addWidget(card(&profile)), and fill `profile` from the next statement on.
Card* card(QVBoxLayout** column)
{
    const bool dark = ChatStyle::isDark();
    auto* c = new Card();
    c->setFill(dark ? ChatStyle::darkSurface() : QColor(Qt::white));
    c->setRadius(12);
    c->setBorder(dark ? QColor(0x33, 0x41, 0x55) : Material::grey300);
    *column = new QVBoxLayout(c);
    (*column)->setContentsMargins(16, 14, 16, 14);
    (*column)->setSpacing(10);
    return c;
}

// A row of the actions card: its glyph, title and subtitle; the title is its accessible name.
QPushButton* actionRow(const QString& icon, const QString& title, const QString& subtitle, const QColor& colour,
                       const QString& objectName)
{
    // The button itself carries no text. Its glyph and labels sit in a layout on top of it, which
    // is why the accessible name has to be set separately.
    auto* row = new QPushButton();
    row->setObjectName(objectName);
    row->setAccessibleName(title);
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; padding: 0; }"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(4, 8, 4, 8);
    h->setSpacing(12);
    auto* glyph = UiKit::iconLabel(icon, QStringLiteral("circle"), colour, 22);
    // The glyph and the labels cover the button, so they let mouse events through to it. Without
    // this they could take the hover or the click meant for the row.
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addWidget(glyph);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(0);
    // The title label is named after the row with "Title" added. ContactInfoWidget::refresh()
    // finds the block row's label by that name, "contactBlockTitle", so the suffix must stay in
    // step with it.
    auto* t = PlainLabel::make(title, 15, 600, colour, objectName + QStringLiteral("Title"));
    t->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(t);
    if (!subtitle.isEmpty()) {
        auto* s = PlainLabel::make(subtitle, 12, 400, Material::grey600);
        s->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(s);
    }
    h->addLayout(texts, 1);
    // A QPushButton works out its size hint from its own text and icon, both empty here, and not
    // from a layout placed inside it. The minimum height keeps the title and subtitle from being
    // squeezed.
    row->setMinimumHeight(52);
    return row;
}

// Stacks a small grey label over its value, cutting a long value with an ellipsis and keeping the
// full text in the tooltip. A strip card is 240 wide with margins of 12 on each side, which leaves
// 216, so two values of at most 104 fit next to each other.
QWidget* smallPair(const QString& label, const QString& value, const QString& objectName)
{
    auto* w = new QWidget();
    auto* c = new QVBoxLayout(w);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(0);
    c->addWidget(PlainLabel::make(label, 11, 400, Material::grey600));
    auto* v = PlainLabel::make(value, 13, 600, ThemeController::current().textPrimary, objectName);
    v->setMaximumWidth(104);
    // The text is measured with the label's own font, so this has to come after the label has been
    // given its size and weight.
    v->setText(v->fontMetrics().elidedText(value, Qt::ElideRight, 104));
    PlainLabel::setPlainToolTip(v, value);
    c->addWidget(v);
    return w;
}

// The pill's background is the text's green at an opacity of 0.12, so the text stays readable on
// its own colour.
QWidget* greenChip(const QString& text, const QString& objectName)
{
    auto* chip = PlainLabel::make(text, 11, 600, Material::green, objectName);
    chip->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; padding: 2px 8px; }")
                            .arg(UiKit::css(Material::withOpacity(Material::green, 0.12))));
    return chip;
}

// One card of the properties or units strip, 240 wide.
QWidget* stripCard(const QString& glyph, const QString& title, const QString& firstLabel, const QString& first,
                   const QString& second, const QString& chip, const QString& objectName)
{
    const bool dark = ChatStyle::isDark();
    auto* c = new Card();
    c->setObjectName(objectName);
    c->setFill(dark ? QColor(0x0F, 0x17, 0x2A) : Material::grey50);
    c->setRadius(10);
    c->setBorder(dark ? QColor(0x33, 0x41, 0x55) : Material::grey300);
    c->setFixedWidth(240);
    auto* column = new QVBoxLayout(c);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    auto* top = new QHBoxLayout();
    top->addWidget(UiKit::iconLabel(glyph, QStringLiteral("building"), Material::blue, 22));
    auto* names = new QVBoxLayout();
    names->setSpacing(0);
    names->addWidget(PlainLabel::make(QStringLiteral("Property"), 11, 400, Material::grey600));
    // The label is made without text so that its final font exists before the title is measured.
    // The title is then cut to 180 pixels and shown in full in the tooltip.
    auto* name = PlainLabel::make(QString(), 14, 700, ThemeController::current().textPrimary, objectName + QStringLiteral("Name"));
    name->setText(name->fontMetrics().elidedText(title, Qt::ElideRight, 180));
    PlainLabel::setPlainToolTip(name, title);
    names->addWidget(name);
    top->addLayout(names, 1);
    column->addLayout(top);
    column->addWidget(UiKit::divider());
    auto* pairs = new QHBoxLayout();
    pairs->addWidget(smallPair(firstLabel, first, objectName + QStringLiteral("First")), 1);
    pairs->addWidget(smallPair(QStringLiteral("Type"), second, objectName + QStringLiteral("Type")), 1);
    column->addLayout(pairs);
    auto* chipRow = new QHBoxLayout();
    // The stretch in front pushes the chip to the right edge and lets it keep its natural width.
    chipRow->addStretch();
    chipRow->addWidget(greenChip(chip, objectName + QStringLiteral("Chip")));
    column->addLayout(chipRow);
    return c;
}

// A horizontally scrolling strip of cards, `height` high, its bar always shown.
QScrollArea* cardStrip(const QList<QWidget*>& cards, int height, const QString& objectName)
{
    // Adding the cards to this widget's layout makes it their parent, so the caller gives up
    // ownership of them and they are deleted with the strip.
    auto* content = new QWidget();
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 8);
    row->setSpacing(10);
    for (QWidget* c : cards)
        row->addWidget(c);
    // With only a few cards the stretch takes the spare width, so they line up from the left
    // instead of being spread over the strip.
    row->addStretch();
    auto* scroll = UiKit::transparentScroll(content);
    scroll->setObjectName(objectName);
    scroll->setWidgetResizable(true);
    // The height covers the scroll bar as well as the cards. As vertical scrolling has no bar, the
    // value passed in must be enough for the tallest card plus the bar.
    scroll->setFixedHeight(height);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->horizontalScrollBar()->setFixedHeight(6);
    return scroll;
}

} // namespace

// --- the media card -------------------------------------------------------------------

ChatMediaCard::ChatMediaCard(ChatController& chat, QWidget* parent) : QWidget(parent), _chat(&chat)
{
    setObjectName(QStringLiteral("chatMediaCard"));
    const AppTheme theme = ThemeController::current();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* column = nullptr;
    outer->addWidget(card(&column));
    auto* head = new QHBoxLayout();
    head->addWidget(PlainLabel::make(QStringLiteral("Media, links, and docs"), 15, 700, theme.textPrimary), 1);
    _count = PlainLabel::make(QString(), 13, 500, Material::grey600, QStringLiteral("mediaCardCount"));
    head->addWidget(_count);
    column->addLayout(head);

    _body = new QStackedWidget();
    // The order of adding fixes the page numbers that refresh() uses: 0 is the spinner, 1 the
    // strip of thumbnails and 2 the "No media available" text. A new page belongs at the end, or
    // those numbers must change too.
    _body->addWidget(LoadStates::centredSpinner(24));
    _strip = new QWidget();
    _strip->setObjectName(QStringLiteral("mediaCardStrip"));
    auto* stripRow = new QHBoxLayout(_strip);
    stripRow->setContentsMargins(0, 0, 0, 0);
    stripRow->setSpacing(8);
    _body->addWidget(_strip);
    auto* none = PlainLabel::make(QStringLiteral("No media available"), 13, 400, Material::grey600,
                                  QStringLiteral("mediaCardEmpty"));
    _body->addWidget(none);
    column->addWidget(_body);

    _viewAll = new QPushButton();
    _viewAll->setObjectName(QStringLiteral("mediaCardViewAll"));
    _viewAll->setFlat(true);
    _viewAll->setCursor(Qt::PointingHandCursor);
    _viewAll->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; text-align: left; font-weight: 600; }")
                                .arg(UiKit::css(Material::blue)));
    connect(_viewAll, &QPushButton::clicked, this, [this] {
        if (_chat)
            _chat->setShowAllMedia(true);
    });
    column->addWidget(_viewAll);

    // The rows, the total and the loading flag change through separate signals, and what the card
    // shows depends on all three. Each signal therefore runs the whole refresh, which can be
    // repeated without harm to the result because it starts by clearing the strip.
    connect(chat.chatMedia(), &JsonRowsModel::rowsChanged, this, [this] { refresh(); });
    connect(&chat, &ChatController::mediaTotalChanged, this, [this] { refresh(); });
    connect(&chat, &ChatController::isLoadingMediaChanged, this, [this] { refresh(); });
    refresh();
}

// Lists the thumbnails now on show. Replaced buttons remain children of the strip until the event
// loop deletes them, so those that refresh() has marked are left out. Without the mark a caller
// asking right after a refresh would get old and new buttons together.
QList<QWidget*> ChatMediaCard::thumbnails() const
{
    QList<QWidget*> out;
    for (QToolButton* b : _strip->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
        if (!b->property("quorvelGoing").toBool())
            out << b;
    return out;
}

void ChatMediaCard::refresh()
{
    if (!_chat)
        return;
    // The total comes from the controller and may be larger than the number of rows loaded so far,
    // so the two are read separately.
    const int total = _chat->mediaTotal();
    _count->setText(QStringLiteral("%1 Media").arg(total));
    _viewAll->setText(QStringLiteral("View all %1 media").arg(total));
    // The strip shows up to five items, so the link appears only when there are more. A total of 5
    // hides it, a total of 6 shows "View all 6 media".
    _viewAll->setVisible(total > 5);
    const QList<QJsonObject>& rows = _chat->chatMedia()->rows();
    for (QToolButton* b : _strip->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        // The mark takes effect at once while deleteLater() waits for the event loop. The delay
        // matters because a refresh can be set off while one of these buttons is still handling
        // its click.
        b->setProperty("quorvelGoing", true);
        b->deleteLater();
    }
    // This also removes the stretch added at the end of the previous pass, which would otherwise
    // pile up in front of the new thumbnails.
    UiKit::clearLayout(_strip->layout());
    // The spinner is for a first load only. When rows are already there, a further load leaves the
    // thumbnails in view.
    if (_chat->isLoadingMedia() && rows.isEmpty()) {
        _body->setCurrentIndex(0);
        return;
    }
    if (rows.isEmpty()) {
        _body->setCurrentIndex(2);
        return;
    }
    _body->setCurrentIndex(1);
    // Divides the card's inner width among five squares: 32 is the two side margins of 16, and 4 *
    // 8 the gaps between them. At 350 wide this gives (350 - 32 - 32) / 5 = 57. A width of 0 is
    // treated as 350 and a wider card is capped there, while a narrow one stops at 40: a width of
    // 200 would give 27 and is raised.
    const int side = std::max(40, (std::min(width() > 0 ? width() : kPanelWidth, kPanelWidth) - 32 - 4 * 8) / 5);
    for (qsizetype i = 0; i < std::min<qsizetype>(5, rows.size()); ++i) {
        // The row is copied, and the click handler keeps its own copy. The preview thus opens the
        // item the thumbnail was drawn from, even if the model's rows have changed since.
        const QJsonObject row = rows.at(i);
        const QString url = ChatRows::textOf(row.value(QStringLiteral("attachment_url")));
        // A picture needs both an address and a file type that begins with "image". A type of
        // "image/png" passes, while "application/pdf", or an image row without an address, gets
        // the file glyph.
        const bool image = !url.isEmpty() && ChatRows::textOf(row.value(QStringLiteral("file_type"))).startsWith(QLatin1String("image"));
        auto* thumb = new QToolButton(_strip);
        thumb->setObjectName(QStringLiteral("mediaThumb_%1").arg(i));
        thumb->setAccessibleName(ChatLabels::extractFileName(url));
        PlainLabel::setPlainToolTip(thumb, thumb->accessibleName());
        thumb->setFixedSize(side, side);
        thumb->setAutoRaise(true);
        auto* fill = new QVBoxLayout(thumb);
        fill->setContentsMargins(0, 0, 0, 0);
        QWidget* picture = nullptr;
        if (image) {
            // Only addresses the storage rule allows are loaded; others show the broken picture.
            const QString allowed = StorageNetwork::isAllowedUrl(QUrl(url)) ? url : QString();
            picture = new CachedImageWidget(allowed, side, side, QStringLiteral("photo-off"));
        } else {
            picture = UiKit::iconLabel(QStringLiteral("file"), QStringLiteral("file-text"), Material::grey600, 24);
            static_cast<QLabel*>(picture)->setAlignment(Qt::AlignCenter);
        }
        // The picture fills the whole button, so it has to pass mouse events on for the thumbnail
        // to be clickable.
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        fill->addWidget(picture);
        QPointer<QWidget> self(this);
        connect(thumb, &QToolButton::clicked, this, [self, row] {
            if (self)
                fireAndForget(ChatMediaPreviewDialog::show(self, row), QStringLiteral("media card preview"));
        });
        _strip->layout()->addWidget(thumb);
    }
    static_cast<QHBoxLayout*>(_strip->layout())->addStretch();
}

// --- the contact panel -------------------------------------------------------------------

std::optional<QString> ContactInfoWidget::emailOf(const QList<QJsonObject>& chatList, const QString& partnerType,
                                                  std::optional<qint64> partnerId)
{
    // Finds the first direct chat with this partner and takes its first usable address, trying
    // "email", then "partner_email", then "email" inside the "partner" object. The separate test
    // of partnerId keeps an unknown partner from matching a row.
    for (const QJsonObject& row : chatList) {
        if (row.value(QStringLiteral("chat_type")).toString() != QLatin1String("direct")
            || row.value(QStringLiteral("partner_type")).toString() != partnerType || !partnerId
            || ChatRows::intOf(row.value(QStringLiteral("partner_id"))) != partnerId)
            continue;
        for (const QJsonValue& v : {row.value(QStringLiteral("email")), row.value(QStringLiteral("partner_email")),
                                   row.value(QStringLiteral("partner")).isObject()
                                       ? row.value(QStringLiteral("partner")).toObject().value(QStringLiteral("email"))
                                       : QJsonValue()}) {
            // Null and missing values are passed over, but an empty string is accepted and
            // returned as the address, so the later fields are not tried.
            if (!v.isNull() && !v.isUndefined())
                return ChatRows::textOf(v);
        }
        // The search ends at the matching row even when it holds no address. Later rows for the
        // same partner are not looked at.
        return std::nullopt;
    }
    return std::nullopt;
}

ContactInfoWidget::PropertyCard ContactInfoWidget::propertyCard(const QJsonObject& row)
{
    PropertyCard c;
    c.name = textOr(row.value(QStringLiteral("property_name")), QStringLiteral("N/A"));
    c.city = textOr(row.value(QStringLiteral("city")), QStringLiteral("N/A"));
    const QJsonValue type = row.value(QStringLiteral("property_type"));
    // Only text from the row is capitalised. The fallback is used exactly as written.
    c.type = type.isNull() || type.isUndefined() ? QStringLiteral("N/A") : ChatLabels::capitalise(ChatRows::textOf(type));
    const QJsonValue units = row.value(QStringLiteral("total_units"));
    c.units = (units.isNull() || units.isUndefined() ? QStringLiteral("0") : ChatRows::textOf(units)) + QStringLiteral(" Units");
    return c;
}

// Works like propertyCard() for a tenant's unit, except that a missing status reads "Status"
// rather than "N/A", since it is shown in the chip without a label of its own.
ContactInfoWidget::UnitCard ContactInfoWidget::unitCard(const QJsonObject& row)
{
    UnitCard c;
    c.property = textOr(row.value(QStringLiteral("property_name")), QStringLiteral("N/A"));
    c.unit = textOr(row.value(QStringLiteral("unit_label")), QStringLiteral("N/A"));
    const QJsonValue type = row.value(QStringLiteral("unit_type"));
    c.type = type.isNull() || type.isUndefined() ? QStringLiteral("N/A") : ChatLabels::capitalise(ChatRows::textOf(type));
    const QJsonValue status = row.value(QStringLiteral("status"));
    c.status = status.isNull() || status.isUndefined() ? QStringLiteral("Status") : ChatLabels::capitalise(ChatRows::textOf(status));
    return c;
}

ContactInfoWidget::ContactInfoWidget(ChatController& chat, QWidget* parent) : QWidget(parent), _chat(&chat)
{
    setObjectName(QStringLiteral("contactInfoWidget"));
    const AppTheme theme = ThemeController::current();
    QVBoxLayout* column = panelFrame(this, chat, QStringLiteral("Contact Info"), QStringLiteral("contactInfoBack"));
    // The follower is a child of the panel, so it goes away with it. followPanelWidth() sets the
    // first width before any card is added.
    _width = new WidthFollower(this);
    followPanelWidth(this, _width);

    // The profile card.
    QVBoxLayout* profile = nullptr;
    column->addWidget(card(&profile));
    auto* avatar = new GradientAvatar(140, ChatStyle::personFrom(), ChatStyle::personTo());
    avatar->setObjectName(QStringLiteral("contactAvatar"));
    _avatar = avatar;
    profile->addWidget(avatar, 0, Qt::AlignHCenter);
    _name = PlainLabel::make(QString(), 22, 700, theme.textPrimary, QStringLiteral("contactName"));
    _name->setAlignment(Qt::AlignCenter);
    _name->setWordWrap(true);
    profile->addWidget(_name);
    _status = PlainLabel::make(QString(), 13, 400, Material::grey600, QStringLiteral("contactStatus"));
    _status->setAlignment(Qt::AlignCenter);
    profile->addWidget(_status);

    // "User Details".
    QVBoxLayout* details = nullptr;
    column->addWidget(card(&details));
    details->addWidget(PlainLabel::make(QStringLiteral("User Details"), 15, 700, theme.textPrimary));
    // Returns the row's layout together with its value label. The layout is not yet part of the
    // card, so the caller has to add it, and the place of that call decides the order of the
    // lines.
    const auto pairRow = [&](const QString& label, const QString& name) {
        auto* row = new QHBoxLayout();
        row->addWidget(PlainLabel::make(label, 13, 400, Material::grey600));
        row->addStretch();
        auto* value = PlainLabel::make(QString(), 13, 600, theme.textPrimary, name);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(value);
        return std::pair{row, value};
    };
    auto [roleRow, role] = pairRow(QStringLiteral("Role"), QStringLiteral("contactRole"));
    _role = role;
    details->addLayout(roleRow);
    // A separate widget between the Role and Email lines holds the properties or units.
    // refreshContact() can then empty or hide it as a whole without touching the lines around it.
    _contactSection = new QWidget();
    _contactColumn = new QVBoxLayout(_contactSection);
    _contactColumn->setContentsMargins(0, 0, 0, 0);
    details->addWidget(_contactSection);
    auto [emailRow, email] = pairRow(QStringLiteral("Email"), QStringLiteral("contactEmail"));
    _email = email;
    details->addLayout(emailRow);

    column->addWidget(new ChatMediaCard(chat));

    // The actions.
    QVBoxLayout* actions = nullptr;
    column->addWidget(card(&actions));
    auto* clear = actionRow(QStringLiteral("eraser"), QStringLiteral("Clear Chat"),
                            QStringLiteral("Permanently delete all messages"), Material::red, QStringLiteral("contactClear"));
    actions->addWidget(clear);
    actions->addWidget(UiKit::divider());
    // This row is kept in a member because refresh() changes its title and colour between blocking
    // and unblocking. The other two rows stay as they are built here.
    _blockRow = actionRow(QStringLiteral("ban"), QStringLiteral("Block User"), QString(), Material::red,
                          QStringLiteral("contactBlock"));
    actions->addWidget(_blockRow);
    actions->addWidget(UiKit::divider());
    auto* report = actionRow(QStringLiteral("thumb-down"), QStringLiteral("Report User"), QString(), Material::red,
                             QStringLiteral("contactReport"));
    actions->addWidget(report);
    column->addStretch();

    QPointer<ContactInfoWidget> self(this);
    const auto run = [self](const QString& action) {
        if (self)
            fireAndForget(self->act(action), QStringLiteral("contact action"));
    };
    connect(clear, &QPushButton::clicked, this, [run] { run(QStringLiteral("clear")); });
    connect(report, &QPushButton::clicked, this, [run] { run(QStringLiteral("report")); });
    connect(_blockRow, &QPushButton::clicked, this, [this, run] {
        // The direction is decided at the moment of the click from the controller's current block
        // state, not from the title on the row.
        if (_chat)
            run(ChatDetails::blockFlag(_chat->blockInfo(), QStringLiteral("blockedByMe")) ? QStringLiteral("unblock")
                                                                                           : QStringLiteral("block"));
    });

    // These signals affect the profile, the details or the block row and run the full refresh,
    // which ends with the contact section. The three contact signals further down rebuild that
    // section alone.
    const auto redraw = [this] { refresh(); };
    connect(&chat, &ChatController::blockInfoChanged, this, redraw);
    connect(&chat, &ChatController::activePartnerTypeChanged, this, redraw);
    connect(&chat, &ChatController::activePartnerIdChanged, this, redraw);
    connect(&chat, &ChatController::activeChatNameChanged, this, redraw);
    connect(&chat, &ChatController::userPresenceChanged, this, redraw);
    connect(&chat, &ChatController::typingStatusChanged, this, redraw);
    // The email is looked up in the chat list, so a change of its rows can change what the panel
    // shows.
    connect(chat.chatList(), &JsonRowsModel::rowsChanged, this, redraw);
    connect(&chat, &ChatController::contactPropertiesChanged, this, [this] { refreshContact(); });
    connect(&chat, &ChatController::contactUnitsChanged, this, [this] { refreshContact(); });
    connect(&chat, &ChatController::isLoadingContactChanged, this, [this] { refreshContact(); });
    refresh();
}

// Fills the profile card, the role, the email and the block row from the controller's present
// state, then rebuilds the contact section. It sets every one of these values on each call, so
// nothing from the previous partner is left behind.
void ContactInfoWidget::refresh()
{
    if (!_chat)
        return;
    const ChatDetails::Record d = ChatDetails::_resolveChatDetails(chatDetailsInput(*_chat));
    // The cast relies on the constructor, which stores a GradientAvatar in _avatar. Changing the
    // widget there means changing it here.
    auto* avatar = static_cast<GradientAvatar*>(_avatar);
    // A blocked conversation shows a neutral figure instead of the initial, and the status line is
    // hidden further down.
    if (d.isBlocked)
        avatar->setGlyph(QStringLiteral("user"));
    else
        avatar->setLetter(ChatLabels::initialOf(d.name));
    _name->setText(d.name);
    _status->setText(d.statusText);
    _status->setVisible(!d.isBlocked);
    _role->setText(ChatLabels::capitalise(_chat->activePartnerType()));
    const std::optional<QString> email = emailOf(_chat->chatList()->rows(), _chat->activePartnerType(), _chat->activePartnerId());
    QFont f = _email->font();
    // Italics mark the "Not available" text. The flag is set both ways, so the font becomes
    // upright again once an address is found.
    f.setItalic(!email);
    _email->setFont(f);
    _email->setText(email ? *email : QStringLiteral("Not available"));
    // The row follows blockedByMe alone, while the avatar and status follow the resolved record's
    // isBlocked. "Unblock User" is therefore offered only for a block the user has set.
    const bool blockedByMe = ChatDetails::blockFlag(_chat->blockInfo(), QStringLiteral("blockedByMe"));
    const QColor colour = blockedByMe ? Material::blue : Material::red;
    const QString title = blockedByMe ? QStringLiteral("Unblock User") : QStringLiteral("Block User");
    _blockRow->setAccessibleName(title);
    // The label was created in actionRow() through PlainLabel::make, which is what allows the
    // cast. The size and weight repeat the values used there, so only the colour changes.
    if (auto* label = _blockRow->findChild<QLabel*>(QStringLiteral("contactBlockTitle"))) {
        label->setText(title);
        static_cast<PlainLabel*>(label)->styled(15, 600, colour);
    }
    refreshContact();
}

void ContactInfoWidget::refreshContact()
{
    if (!_chat)
        return;
    // Clearing comes before the early returns, so that a change of partner type or a new load
    // cannot leave the earlier partner's cards in the column.
    UiKit::clearLayout(_contactColumn);
    const QString type = _chat->activePartnerType();
    const bool landlord = type == QLatin1String("landlord");
    const bool tenant = type == QLatin1String("tenant");
    // Only landlords and tenants have something to list. For other partner types the section is
    // hidden, so that it takes no room between Role and Email.
    _contactSection->setVisible(landlord || tenant);
    if (!landlord && !tenant)
        return;
    const AppTheme theme = ThemeController::current();
    // Loading takes precedence over the rows. The spinner is shown even if the controller still
    // holds rows, which may belong to an earlier load.
    if (_chat->isLoadingContact()) {
        auto* spinner = new DotSpinner(Material::blue, 20);
        spinner->setObjectName(QStringLiteral("contactLoading"));
        _contactColumn->addWidget(spinner, 0, Qt::AlignHCenter);
        return;
    }
    const QString heading = landlord ? QStringLiteral("Properties Owned") : QStringLiteral("Associated Units");
    const QJsonArray rows = landlord ? _chat->contactProperties() : _chat->contactUnits();
    // With nothing to list, the heading and the italic note share one line and no strip is built.
    // This is why the heading is created separately in each branch.
    if (rows.isEmpty()) {
        auto* line = new QHBoxLayout();
        line->addWidget(PlainLabel::make(heading, 13, 600, theme.textPrimary));
        line->addStretch();
        auto* none = PlainLabel::make(landlord ? QStringLiteral("No properties found.") : QStringLiteral("No units found."), 13,
                                      400, Material::grey600, QStringLiteral("contactNone"));
        QFont f = none->font();
        f.setItalic(true);
        none->setFont(f);
        line->addWidget(none);
        _contactColumn->addLayout(line);
        return;
    }
    _contactColumn->addWidget(PlainLabel::make(heading, 13, 600, theme.textPrimary, QStringLiteral("contactHeading")));
    QList<QWidget*> cards;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // An entry that is not an object turns into an empty one here and gives a card made of
        // fallback texts, so the numbering in the object names still matches the positions in the
        // array.
        const QJsonObject row = rows.at(i).toObject();
        if (landlord) {
            const PropertyCard c = propertyCard(row);
            cards << stripCard(QStringLiteral("building"), c.name, QStringLiteral("Location"), c.city, c.type, c.units,
                               QStringLiteral("propertyCard_%1").arg(i));
        } else {
            const UnitCard c = unitCard(row);
            cards << stripCard(QStringLiteral("home"), c.property, QStringLiteral("Unit"), c.unit, c.type, c.status,
                               QStringLiteral("unitCard_%1").arg(i));
        }
    }
    // The strip takes ownership of the cards. Its fixed height depends on the kind of card: 200
    // for properties, 180 for units.
    _contactColumn->addWidget(cardStrip(cards, landlord ? 200 : 180, QStringLiteral("contactStrip")));
}

// Runs the flow for an action key. The key is taken by value because a coroutine can outlive the
// call that started it, and a reference to the caller's string would then dangle. A key that
// matches no branch does nothing.
QCoro::Task<void> ContactInfoWidget::act(QString action)
{
    if (!_chat)
        co_return;
    ChatController& chat = *_chat;
    ChatActions::Flow flow;
    flow.look = ChatConfirm::Look::Card;
    // Clearing, blocking and reporting ask for the details to be closed. The unblock branch
    // switches this off before its flow starts.
    flow.closesDetails = true;
    if (action == QLatin1String("clear"))
        co_await ChatActions::clearChat(this, chat, flow);
    else if (action == QLatin1String("block"))
        co_await ChatActions::blockUser(this, chat, flow);
    else if (action == QLatin1String("report"))
        co_await ChatActions::reportUser(this, chat, flow);
    else if (action == QLatin1String("unblock")) {
        // The panel stays open and follows the new block state.
        flow.closesDetails = false;
        co_await ChatActions::unblockUser(this, chat, flow);
    }
}

// --- the group panel -------------------------------------------------------------------

GroupInfoWidget::GroupInfoWidget(ChatController& chat, QWidget* parent) : QWidget(parent), _chat(&chat)
{
    setObjectName(QStringLiteral("groupInfoWidget"));
    const AppTheme theme = ThemeController::current();
    QVBoxLayout* column = panelFrame(this, chat, QStringLiteral("Group Info"), QStringLiteral("groupInfoBack"));
    _width = new WidthFollower(this);
    followPanelWidth(this, _width);

    QVBoxLayout* profile = nullptr;
    column->addWidget(card(&profile));
    auto* avatar = new GradientAvatar(140, ChatStyle::groupFrom(), ChatStyle::groupTo());
    avatar->setObjectName(QStringLiteral("groupAvatar"));
    // The group's avatar is a fixed glyph, so unlike the contact's it is set once here and
    // refresh() leaves it alone.
    avatar->setGlyph(QStringLiteral("users"));
    profile->addWidget(avatar, 0, Qt::AlignHCenter);
    _name = PlainLabel::make(QString(), 22, 700, theme.textPrimary, QStringLiteral("groupName"));
    _name->setAlignment(Qt::AlignCenter);
    _name->setWordWrap(true);
    profile->addWidget(_name);
    _count = PlainLabel::make(QString(), 13, 400, Material::grey600, QStringLiteral("groupMemberCount"));
    _count->setAlignment(Qt::AlignCenter);
    profile->addWidget(_count);

    column->addWidget(new ChatMediaCard(chat));

    QVBoxLayout* members = nullptr;
    column->addWidget(card(&members));
    auto* head = new QHBoxLayout();
    head->addWidget(PlainLabel::make(QStringLiteral("Members"), 15, 700, theme.textPrimary), 1);
    head->addWidget(UiKit::iconLabel(QStringLiteral("search"), QStringLiteral("circle"), Material::grey600, 18));
    members->addLayout(head);
    auto* lines = new QWidget();
    // The member lines have a column of their own, so refresh() can clear it without removing the
    // "Members" heading above.
    _members = new QVBoxLayout(lines);
    _members->setContentsMargins(0, 0, 0, 0);
    members->addWidget(lines);

    QVBoxLayout* actions = nullptr;
    column->addWidget(card(&actions));
    auto* add = actionRow(QStringLiteral("user-plus"), QStringLiteral("Add members"), QString(), Material::blue,
                          QStringLiteral("groupAdd"));
    auto* exit = actionRow(QStringLiteral("door-exit"), QStringLiteral("Exit group"), QString(), Material::red,
                           QStringLiteral("groupExit"));
    auto* remove = actionRow(QStringLiteral("trash-x"), QStringLiteral("Delete group"),
                             QStringLiteral("Only the group creator can delete"), Material::red, QStringLiteral("groupDelete"));
    actions->addWidget(add);
    actions->addWidget(exit);
    actions->addWidget(UiKit::divider());
    actions->addWidget(remove);
    column->addStretch();

    QPointer<GroupInfoWidget> self(this);
    // The action rows share this starter. It does not wait for the coroutine, so the click handler
    // returns at once while dialogs or requests go on.
    const auto run = [self](const QString& action) {
        if (self)
            fireAndForget(self->act(action), QStringLiteral("group action"));
    };
    connect(add, &QPushButton::clicked, this, [run] { run(QStringLiteral("add")); });
    connect(exit, &QPushButton::clicked, this, [run] { run(QStringLiteral("exit")); });
    connect(remove, &QPushButton::clicked, this, [run] { run(QStringLiteral("delete")); });

    const auto redraw = [this] { refresh(); };
    connect(&chat, &ChatController::activeChatNameChanged, this, redraw);
    connect(&chat, &ChatController::totalMembersChanged, this, redraw);
    connect(chat.groupMembers(), &JsonRowsModel::rowsChanged, this, redraw);
    refresh();
}

// Updates the name and count and rebuilds the short member list: at most three lines, followed by
// a link to the full list when there are more. The count under the name is the controller's total,
// while the number in the link is that of the loaded rows.
void GroupInfoWidget::refresh()
{
    if (!_chat)
        return;
    const AppTheme theme = ThemeController::current();
    _name->setText(_chat->activeChatName().isEmpty() ? QStringLiteral("Group Chat") : _chat->activeChatName());
    _count->setText(QStringLiteral("%1 members").arg(_chat->totalMembers()));
    UiKit::clearLayout(_members);
    const QList<QJsonObject>& rows = _chat->groupMembers()->rows();
    // The "No members found." text replaces both the lines and the link, and the next refresh
    // removes it again along with the rest of the column.
    if (rows.isEmpty()) {
        _members->addWidget(PlainLabel::make(QStringLiteral("No members found."), 13, 400, Material::grey600,
                                             QStringLiteral("groupNoMembers")));
        return;
    }
    const ChatRows::Me me = ChatController::me();
    // With ten rows this draws three lines and the link reads "View all 10 members". With exactly
    // three rows each has its line and there is no link.
    for (qsizetype i = 0; i < std::min<qsizetype>(3, rows.size()); ++i) {
        const QJsonObject row = rows.at(i);
        const GroupMembersWidget::Line line = GroupMembersWidget::lineOf(row, me);
        auto* w = new QWidget();
        w->setObjectName(QStringLiteral("groupMemberLine_%1").arg(i));
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 4, 0, 4);
        h->setSpacing(10);
        auto* letter = new GradientAvatar(36, ChatStyle::personFrom(), ChatStyle::personTo());
        letter->setLetter(line.letter);
        h->addWidget(letter);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(0);
        texts->addWidget(PlainLabel::make(line.title, 14, 600, theme.textPrimary, QStringLiteral("groupMemberTitle")));
        texts->addWidget(PlainLabel::make(line.subtitle, 12, 400, Material::grey600, QStringLiteral("groupMemberSubtitle")));
        h->addLayout(texts, 1);
        // The user's own line has no menu, since messaging or removing oneself from here makes no
        // sense. Leaving has its own row, "Exit group".
        if (!line.own) {
            auto* menuButton = UiKit::iconButton(QStringLiteral("dots-vertical"), QStringLiteral("menu-2"),
                                                 QStringLiteral("More actions for ") + line.title, theme.textPrimary, 20);
            menuButton->setObjectName(QStringLiteral("groupMemberMenu_%1").arg(i));
            const QJsonValue nameValue = row.value(QStringLiteral("name"));
            const QString name = textOr(nameValue, QStringLiteral("Unknown"));
            QPointer<GroupInfoWidget> self(this);
            // The menu is built on the click. The button can be captured as a plain pointer
            // because it is the sender, so the handler cannot run after the button is gone. The
            // row is copied, so the choice applies to the member shown, whatever the model holds
            // by then.
            connect(menuButton, &QToolButton::clicked, this, [self, row, name, menuButton] {
                if (!self)
                    return;
                RowAction message;
                // The keys "message" and "remove" are what chooseForMember() compares with, so
                // they have to be changed in both places.
                message.key = QStringLiteral("message");
                message.text = QStringLiteral("Message ") + name;
                message.icon = QStringLiteral("messages");
                RowAction remove;
                remove.key = QStringLiteral("remove");
                remove.text = QStringLiteral("Remove from Group");
                remove.icon = QStringLiteral("user-off");
                remove.color = Material::red;
                remove.colorText = true;
                remove.dividerBefore = true;
                QMenu* menu = rowActionsMenu(self, {message, remove}, [self, row](const QString& key) {
                    if (self)
                        fireAndForget(self->chooseForMember(row, key), QStringLiteral("group member menu"));
                });
                menu->setObjectName(QStringLiteral("groupMemberActions"));
                // The menu opens at the button's lower left corner. popup() returns at once
                // instead of waiting for a choice, which arrives later through the callback above.
                menu->popup(menuButton->mapToGlobal(QPoint(0, menuButton->height())));
            });
            h->addWidget(menuButton);
        }
        _members->addWidget(w);
    }
    if (rows.size() > 3) {
        auto* all = new QPushButton(QStringLiteral("View all %1 members").arg(rows.size()));
        all->setObjectName(QStringLiteral("groupViewAllMembers"));
        all->setFlat(true);
        all->setCursor(Qt::PointingHandCursor);
        all->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; text-align: left; font-weight: 600; }")
                               .arg(UiKit::css(Material::blue)));
        QPointer<ChatController> chat(_chat);
        connect(all, &QPushButton::clicked, this, [chat] {
            if (chat)
                chat->setShowAllMembers(true);
        });
        _members->addWidget(all);
    }
}

// Carries out a choice from a member's menu. The row and key are taken by value, so they stay
// valid while the coroutine is suspended, even if a refresh has replaced the line they came from.
QCoro::Task<void> GroupInfoWidget::chooseForMember(QJsonObject row, QString key)
{
    if (!_chat)
        co_return;
    const QJsonValue type = row.value(QStringLiteral("user_type"));
    const std::optional<qint64> userId = ChatRows::intOf(row.value(QStringLiteral("user_id")));
    // A member is identified by type and id together, so a row lacking either is ignored. This
    // test also has to come before *userId is read in the remove branch.
    if (!type.isString() || type.toString().isEmpty() || !userId)
        co_return;
    ChatController& chat = *_chat;
    const QString name = textOr(row.value(QStringLiteral("name")), QStringLiteral("Unknown"));
    if (key == QLatin1String("message")) {
        ChatController::OpenChatOptions options;
        options.partnerType = type.toString();
        options.partnerId = userId;
        co_await chat.openChat(name, QStringLiteral("direct"), options);
    } else if (key == QLatin1String("remove")) {
        const ChatRows::Me me = ChatController::me();
        // Both id and type must match for the member to be the user: a tenant with id 7 and a
        // landlord with id 7 are different members.
        const bool self = me.id == userId && me.type == type.toString();
        ChatActions::Member member{*userId, type.toString(), name, self};
        co_await ChatActions::removeMember(this, chat, member);
    }
}

// Runs the flow for the panel's action rows, with the key again held by value for the life of the
// coroutine. Only deletion passes its own Flow, to choose the card look; leaving the group uses
// the defaults of exitGroup().
QCoro::Task<void> GroupInfoWidget::act(QString action)
{
    if (!_chat)
        co_return;
    ChatController& chat = *_chat;
    if (action == QLatin1String("add")) {
        // Without an open group there is nothing to add to.
        if (const std::optional<qint64> group = chat.activeGroupId())
            co_await AddMemberDialog::open(*group, this);
    } else if (action == QLatin1String("exit")) {
        co_await ChatActions::exitGroup(this, chat);
    } else if (action == QLatin1String("delete")) {
        ChatActions::Flow flow;
        flow.look = ChatConfirm::Look::Card;
        co_await ChatActions::deleteGroup(this, chat, flow);
    }
}
