#pragma once
// The document/view base: a document holds the data of one window (or of
// several windows on the same data), its views are told of changes by update
// hints, and a template keeps the documents of one kind so that a document
// can look at its siblings (the same packet, the same reply directory).

#include <string>
#include <vector>

namespace tarvelo::platform {

class Document;

// A view of a document; the gui's views implement it, tests record hints.
class ViewSink {
public:
    virtual ~ViewSink() = default;
    virtual void onUpdate(Document& document, int hint) = 0;
};

class DocumentTemplate {
public:
    DocumentTemplate() = default;
    DocumentTemplate(const DocumentTemplate&) = delete;
    DocumentTemplate& operator=(const DocumentTemplate&) = delete;

    // In the order they were made.
    const std::vector<Document*>& documents() const { return documents_; }

private:
    friend class Document;
    void add(Document* document);
    void remove(Document* document);

    std::vector<Document*> documents_;
};

class Document {
public:
    // The document joins the template (if any) for its whole life.
    explicit Document(DocumentTemplate* owner = nullptr);
    virtual ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }

    const std::string& pathName() const { return pathName_; }
    // Stores the path and makes its last component the title. Returns
    // whether the caller should put the path on its recent-file list.
    virtual bool setPathName(std::string path, bool addToRecentList = true);

    bool isModified() const { return modified_; }
    void setModified(bool modified = true) { modified_ = modified; }

    void addView(ViewSink& view);
    void removeView(ViewSink& view);
    const std::vector<ViewSink*>& views() const { return views_; }
    // Tells every view but the sender.
    void updateAllViews(int hint, const ViewSink* sender = nullptr);

    DocumentTemplate* documentTemplate() const { return template_; }
    // The other documents of the same template.
    std::vector<Document*> siblings() const;

private:
    DocumentTemplate* template_;
    std::string title_;
    std::string pathName_;
    bool modified_ = false;
    std::vector<ViewSink*> views_;
};

} // namespace tarvelo::platform
