#include "app/setup_dialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <array>

#include "framework/message_box.h"
#include "platform/process.h"
#include "settings/keys.h"

namespace tarvelo::gui {

namespace k = settings::key;

namespace {

// The store cuts longer values when it reads them back, so no box may take more.
constexpr int kStoreLimit = int(settings::kMaxStringLength);

enum Page { kSetupPage = 161, kFilesPage, kPathsPage, kRepliesPage, kFiltersPage, kPackersPage };

struct IntField {
    int control;
    settings::IntKey key;
};

struct TextField {
    int control;
    settings::StringKey key;
    int limit;
};

struct RadioGroup {
    int first;
    int count;
    settings::IntKey key;
};

constexpr std::array<IntField, 7> kChecks{{
    {2460, k::ShowAllAreas},
    {2418, k::JumpAreas},
    {2413, k::AskSaveReply},
    {2415, k::WrapAreas},
    {2417, k::IgnoreAllCaps},
    {2509, k::EnableSound},
    {2499, k::AutoSign},
}};

// Paths were 65 characters on DOS; here they take what the store keeps.
constexpr std::array<TextField, 24> kTexts{{
    {2478, k::TagLineFile, 76},
    {2421, k::MsgToPickList, 76},
    {2515, k::SubjPickList, kStoreLimit},
    {2423, k::PersonalMail, kStoreLimit},
    {2480, k::AnsiViewer, kStoreLimit},
    {2482, k::Editor, kStoreLimit},
    {2441, k::TarveloDirectory, kStoreLimit},
    {2439, k::DefaultMailPath, kStoreLimit},
    {2451, k::ReplyPath, kStoreLimit},
    {2458, k::ExportMsgPath, kStoreLimit},
    {2459, k::SpellDict, kStoreLimit},
    {2461, k::TempDir, kStoreLimit},
    {2447, k::QuotePrefix, 8},
    {2445, k::QuoteHeader, kStoreLimit},
    {2449, k::Signature, kStoreLimit},
    {2518, k::ToFilter, kStoreLimit},
    {2540, k::FromFilter, kStoreLimit},
    {2541, k::SubjectFilter, kStoreLimit},
    {2517, k::OpenZip, kStoreLimit},
    {2513, k::CloseZip, kStoreLimit},
    {2522, k::OpenArj, kStoreLimit},
    {2520, k::CloseArj, kStoreLimit},
    {2526, k::OpenLzh, kStoreLimit},
    {2524, k::CloseLzh, kStoreLimit},
}};

constexpr std::array<RadioGroup, 4> kRadios{{
    {2462, 4, k::DefaultSort},
    {2596, 3, k::SaveLast},
    {2562, 3, k::DeleteOnClose},
    {2602, 3, k::ReplyHandling},
}};

// Ok copies the controls back in this order; the first refused box stops it.
constexpr std::array<int, 32> kExchangeOrder{
    2418, 2460, 2413, 2511, 2415, 2417, 2439, 2451, 2458, 2459, 2441, 2461, 2421, 2478, 2423, 2509,
    2480, 2515, 2482, 2445, 2447, 2449, 2499, 2520, 2524, 2513, 2522, 2526, 2517, 2540, 2541, 2518};

// Every setting is written in this order (radio groups by their first id).
constexpr std::array<int, 36> kWriteOrder{
    2462, 2418, 2460, 2596, 2511, 2413, 2602, 2415, 2417, 2562,         // Settings
    2439, 2451, 2458, 2459, 2441, 2461,                                 // Paths
    2522, 2526, 2517, 2520, 2524, 2513,                                 // Packers
    2421, 2478, 2515,                                                   // Pick Lists
    2423, 2509,                                                         // Sounds
    2480, 2482,                                                         // Ansi Viewer, Editor
    2445, 2447, 2449, 2499,                                             // Settings
    2540, 2518, 2541};                                                  // Pick Lists

struct EditButton {
    int button;
    int box;
};
constexpr std::array<EditButton, 6> kEditButtons{{
    {2529, 2478}, {2533, 2421}, {2537, 2515}, {2528, 2518}, {2532, 2540}, {2536, 2541}}};

const std::array<const char*, 4> kPacketTypes{"Blue Wave", "Qwk", "Mail Packets", "All Files"};

const TextField* textField(int control, int* index = nullptr)
{
    for (std::size_t i = 0; i < kTexts.size(); ++i) {
        if (kTexts[i].control == control) {
            if (index)
                *index = int(i);
            return &kTexts[i];
        }
    }
    return nullptr;
}

template <class Table>
int indexOf(const Table& table, int control)
{
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].control == control)
            return int(i);
    }
    return -1;
}

int radioIndex(int first)
{
    for (std::size_t i = 0; i < kRadios.size(); ++i) {
        if (kRadios[i].first == first)
            return int(i);
    }
    return -1;
}

} // namespace

CSetupDialog::CSetupDialog(settings::Store& store, QWidget* parent)
    : CMultiDialog(kTemplateId, kPageArea, 0, parent), store_(store)
{
    addPage(kSetupPage, QStringLiteral("Setup"));
    addPage(kFilesPage, QStringLiteral("Files"));
    addPage(kPathsPage, QStringLiteral("Paths"));
    addPage(kRepliesPage, QStringLiteral("Replies"));
    addPage(kFiltersPage, QStringLiteral("Filters"));
    addPage(kPackersPage, QStringLiteral("Packers"));
    readSettings();
}

void CSetupDialog::readSettings()
{
    ints_.clear();
    for (const auto& f : kChecks)
        ints_.push_back(store_.get(f.key));
    texts_.clear();
    for (const auto& f : kTexts)
        texts_.push_back(QString::fromStdString(store_.get(f.key)));
    radios_.clear();
    for (const auto& g : kRadios)
        radios_.push_back(store_.get(g.key));
    packetType_ = store_.get(k::DefaultPacketSetup);
}

void CSetupDialog::onInitDialog()
{
    for (std::size_t i = 0; i < kChecks.size(); ++i)
        setChecked(kChecks[i].control, ints_[i] != 0);
    for (std::size_t i = 0; i < kTexts.size(); ++i)
        setControlText(kTexts[i].control, texts_[i]);
    // An empty Temp Dir stands for the platform's temporary root: shown as
    // a hint only, so that Ok keeps it empty and it follows the platform.
    if (auto* temp = control<QLineEdit>(kTempDir))
        temp->setPlaceholderText(QString::fromStdString(store_.tempRoot()));

    if (auto* types = control<QComboBox>(kPacketType)) {
        types->clear();
        for (const char* name : kPacketTypes)
            types->addItem(QString::fromLatin1(name));
        types->setCurrentIndex(packetType_ >= 0 && packetType_ < types->count() ? packetType_ : -1);
    }
    // A value out of range (edited by hand) leaves its group unchecked.
    for (std::size_t i = 0; i < kRadios.size(); ++i) {
        if (radios_[i] >= 0 && radios_[i] < kRadios[i].count)
            setChecked(kRadios[i].first + radios_[i], true);
    }
    for (const auto& edit : kEditButtons) {
        auto* button = control<QPushButton>(edit.button);
        if (button && !editButtonsConnected_) {
            const int box = edit.box;
            connect(button, &QPushButton::clicked, this, [this, box] { editBox(box); });
        }
    }
    editButtonsConnected_ = true;
    selectPage(0, kReasonTabClick);
}

bool CSetupDialog::onOk()
{
    if (!exchangeFromControls())
        return false;
    readRadioGroups();
    writeSettings();
    return true;
}

bool CSetupDialog::exchangeFromControls()
{
    // Values go into a copy so that a refusal leaves the members as read.
    std::vector<int> ints = ints_;
    std::vector<QString> texts = texts_;
    int packetType = packetType_;
    for (const int id : kExchangeOrder) {
        if (const int i = indexOf(kChecks, id); i >= 0) {
            ints[std::size_t(i)] = isChecked(id) ? 1 : 0;
        } else if (id == kPacketType) {
            // No item chosen (a value out of range was read): keep it.
            if (auto* types = control<QComboBox>(kPacketType); types && types->currentIndex() >= 0)
                packetType = types->currentIndex();
        } else {
            int index = -1;
            const TextField* f = textField(id, &index);
            if (f && !exchangeText(id, texts[std::size_t(index)], f->limit)) {
                // The refused box may stand on a page that is not shown.
                showPageOf(id, kReasonTabClick);
                if (auto* box = control<QLineEdit>(id)) {
                    box->setFocus();
                    box->selectAll();
                }
                return false;
            }
        }
    }
    ints_ = std::move(ints);
    texts_ = std::move(texts);
    packetType_ = packetType;
    return true;
}

void CSetupDialog::readRadioGroups()
{
    for (std::size_t i = 0; i < kRadios.size(); ++i) {
        for (int b = 0; b < kRadios[i].count; ++b) {
            if (isChecked(kRadios[i].first + b))
                radios_[i] = b;
        }
    }
}

void CSetupDialog::writeSettings()
{
    for (const int id : kWriteOrder) {
        if (const int i = indexOf(kChecks, id); i >= 0) {
            store_.set(kChecks[std::size_t(i)].key, ints_[std::size_t(i)]);
        } else if (const int r = radioIndex(id); r >= 0) {
            store_.set(kRadios[std::size_t(r)].key, radios_[std::size_t(r)]);
        } else if (id == kPacketType) {
            store_.set(k::DefaultPacketSetup, packetType_);
        } else {
            int index = -1;
            if (const TextField* f = textField(id, &index))
                store_.set(f->key, texts_[std::size_t(index)].toStdString());
        }
    }
}

void CSetupDialog::editBox(int box)
{
    // The editor as stored, not as typed on the Files page: that one is
    // not saved until Ok.
    std::vector<std::string> argv = platform::splitCommandWords(store_.get(k::Editor));
    if (argv.empty()) {
        tell(QString::fromStdString(platform::startErrorText(2)), platform::Icon::Exclamation);
        return;
    }
    // The file name is one word, blanks and all; no shell is involved.
    const QString file = controlText(box);
    if (!file.isEmpty())
        argv.push_back(file.toStdString());
    const platform::StartResult started = platform::startDetached(argv);
    if (!started.started())
        tell(QString::fromStdString(platform::startErrorText(started.errorCode)),
             platform::Icon::Exclamation);
}

} // namespace tarvelo::gui
