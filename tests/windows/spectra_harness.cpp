#include "spectra_harness.h"

#include <commctrl.h>
#include <shellapi.h>

#include <string.h>

#include "spectra_resource.h"
#include "spectra_window.h"

namespace
{

// A dialog of the test's own thread, as a user would see it.
struct DialogSearch {
    DWORD thread;
    HWND found;
};

BOOL CALLBACK FindDialog(HWND window, LPARAM context)
{
    DialogSearch* search = (DialogSearch*)context;
    char type[16] = "";
    GetClassNameA(window, type, sizeof type);
    if (strcmp(type, "#32770") == 0 && IsWindowVisible(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND WaitForDialog(DWORD thread, int milliseconds)
{
    for (int waited = 0; waited <= milliseconds; waited += 20) {
        DialogSearch search = {thread, NULL};
        EnumThreadWindows(thread, FindDialog, (LPARAM)&search);
        if (search.found != NULL || waited == milliseconds)
            return search.found;
        Sleep(20);
    }
    return NULL;
}

std::wstring WideText(HWND window)
{
    std::wstring text(GetWindowTextLengthW(window) + 1, L'\0');
    text.resize(GetWindowTextW(window, &text[0], (int)text.size()));
    return text;
}

BOOL CALLBACK CollectStaticText(HWND child, LPARAM context)
{
    char type[16] = "";
    GetClassNameA(child, type, sizeof type);
    std::wstring text = WideText(child);
    if (strcmp(type, "Static") == 0 && !text.empty())
        *(std::wstring*)context += text;
    return TRUE;
}

// What the thread that answers a dialog is told and tells.
struct Answer {
    DWORD thread;
    std::string path;
    std::wstring text;
    std::vector<std::string> types;
    bool appeared;
    bool extra; // another dialog came after the answer
};

DWORD WINAPI AnswerMessageBox(LPVOID context)
{
    Answer* answer = (Answer*)context;
    HWND box = WaitForDialog(answer->thread, 10000);
    if (box == NULL)
        return 0;
    answer->appeared = true;
    EnumChildWindows(box, CollectStaticText, (LPARAM)&answer->text);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return 0;
}

// The file dialog's controls (Dlgs.h): the file name box and the type box.
const int FILE_NAME_COMBO = 0x47c; // cmb13
const int FILE_NAME_EDIT = 0x480;  // edt1
const int FILE_TYPES = 0x470;      // cmb1

DWORD WINAPI AnswerFileDialog(LPVOID context)
{
    Answer* answer = (Answer*)context;
    HWND dialog = WaitForDialog(answer->thread, 10000);
    if (dialog == NULL)
        return 0;
    answer->appeared = true;
    HWND types = GetDlgItem(dialog, FILE_TYPES);
    int count = (int)SendMessageW(types, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; i++) {
        wchar_t entry[256] = L"";
        SendMessageW(types, CB_GETLBTEXT, i, (LPARAM)entry);
        answer->types.push_back(Narrow(entry));
    }
    std::wstring path = Widen(answer->path);
    HWND name = GetDlgItem(dialog, FILE_NAME_COMBO);
    if (name == NULL)
        name = GetDlgItem(dialog, FILE_NAME_EDIT);
    SendMessageW(name, WM_SETTEXT, 0, (LPARAM)path.c_str());
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 (LPARAM)GetDlgItem(dialog, IDOK));
    // A dialog the answer brings on (a question, a complaint about the name)
    // is not expected: it is closed, so that the test fails instead of
    // waiting for ever.
    for (int waited = 0; waited < 1000; waited += 50) {
        Sleep(50);
        HWND next = WaitForDialog(answer->thread, 0);
        if (next != NULL && next != dialog) {
            answer->extra = true;
            PostMessageW(next, WM_COMMAND, IDCANCEL, 0);
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            break;
        }
    }
    return 0;
}

void RunWithAnswer(const std::function<void()>& action, Answer* answer,
                   LPTHREAD_START_ROUTINE answerer)
{
    answer->thread = GetCurrentThreadId();
    answer->appeared = false;
    answer->extra = false;
    HANDLE thread = CreateThread(NULL, 0, answerer, answer, 0, NULL);
    action();
    if (thread != NULL) {
        // A dialog that never came: the answerer gives up on its own.
        WaitForSingleObject(thread, 15000);
        CloseHandle(thread);
    }
}

} // namespace

std::wstring Widen(const std::string& utf8)
{
    std::wstring wide(utf8.size() + 1, L'\0');
    int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), &wide[0], (int)wide.size());
    wide.resize(length > 0 ? length : 0);
    return wide;
}

std::string Narrow(const std::wstring& wide)
{
    int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), (int)wide.size(), NULL, 0, NULL, NULL);
    std::string text(bytes > 0 ? bytes : 0, '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), (int)wide.size(), &text[0], bytes, NULL, NULL);
    return text;
}

std::string TestProgramFolder()
{
    char path[MAX_PATH * 3] = "";
    GetModuleFileNameA(NULL, path, sizeof path);
    std::string folder = path;
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

std::string DemoDataPath()
{
    return TestProgramFolder() + "Vantelix.bin";
}

std::string WorkPath(const std::string& name)
{
    char full[MAX_PATH * 3] = "";
    GetFullPathNameA(name.c_str(), sizeof full, full, NULL);
    return full;
}

std::string ScanPath(const char* name)
{
    // The build copies tests/data into its tests folder, beside bin.
    return WorkPath(TestProgramFolder() + "..\\tests\\data\\scans\\" + name);
}

HWND StartSpectra(const char* file, const char* dataPath)
{
    std::string data = dataPath != NULL ? dataPath : DemoDataPath();
    const char* paths[] = {data.c_str()};
    SpectraStart start = {paths, 1, file, FALSE};
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    HWND window = CreateSpectraWindow(GetModuleHandleA(NULL), &start, SW_SHOWNORMAL);
    PumpMessages();
    return window;
}

void CloseSpectra(HWND window)
{
    if (IsWindow(window))
        DestroyWindow(window);
    PumpMessages();
}

void PumpMessages()
{
    MSG message;
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

std::vector<std::vector<std::string>> ListCells(HWND window, int id)
{
    HWND list = GetDlgItem(window, id);
    HWND header = (HWND)SendMessageA(list, LVM_GETHEADER, 0, 0);
    int columns = (int)SendMessageA(header, HDM_GETITEMCOUNT, 0, 0);
    std::vector<std::vector<std::string>> rows;
    int count = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    for (int row = 0; row < count; row++) {
        std::vector<std::string> cells;
        for (int column = 0; column < columns; column++) {
            wchar_t text[1024] = L"";
            LVITEMW item = {};
            item.iSubItem = column;
            item.pszText = text;
            item.cchTextMax = 1024;
            SendMessageW(list, LVM_GETITEMTEXTW, row, (LPARAM)&item);
            cells.push_back(Narrow(text));
        }
        rows.push_back(cells);
    }
    return rows;
}

int SelectedRow(HWND window, int id)
{
    return (int)SendDlgItemMessageA(window, id, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED);
}

void SelectListRow(HWND window, int id, int row)
{
    LVITEMA item = {};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendDlgItemMessageA(window, id, LVM_SETITEMSTATE, row, (LPARAM)&item);
}

std::string ControlText(HWND window, int id)
{
    return Narrow(WideText(GetDlgItem(window, id)));
}

std::string StatusText(HWND window, int part)
{
    wchar_t text[512] = L"";
    HWND status = GetDlgItem(window, IDC_SPECTRA_STATUS);
    if (LOWORD(SendMessageW(status, SB_GETTEXTLENGTHW, part, 0)) < 512)
        SendMessageW(status, SB_GETTEXTW, part, (LPARAM)text);
    return Narrow(text);
}

std::string WindowTitle(HWND window)
{
    return Narrow(WideText(window));
}

std::string RunExpectingMessage(const std::function<void()>& action)
{
    Answer answer;
    RunWithAnswer(action, &answer, AnswerMessageBox);
    return answer.appeared ? Narrow(answer.text) : "";
}

FileDialogSeen RunAnsweringFileDialog(const std::function<void()>& action, const std::string& path)
{
    Answer answer;
    answer.path = path;
    RunWithAnswer(action, &answer, AnswerFileDialog);
    return FileDialogSeen{answer.appeared, answer.extra, answer.types};
}

std::string ReadWholeText(const std::string& path)
{
    std::string text;
    HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, NULL,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return text;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, NULL) && read > 0)
        text.append(buffer, read);
    CloseHandle(file);
    return text;
}

bool CopyTestFile(const std::string& from, const std::string& to)
{
    std::wstring target = Widen(to);
    size_t slash = target.find_last_of(L"\\/");
    if (slash != std::wstring::npos)
        CreateDirectoryW(target.substr(0, slash).c_str(), NULL);
    return CopyFileW(Widen(from).c_str(), target.c_str(), FALSE) != FALSE;
}

std::string RunFindProgram(const std::string& arguments, const std::string& input, DWORD* status,
                           bool errorsToo)
{
    std::string stem = WorkPath("find-run");
    std::wstring inputPath = Widen(stem + ".in"), outputPath = Widen(stem + ".out");
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
    HANDLE in = CreateFileW(inputPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                            &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    HANDLE out = CreateFileW(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    DWORD written = 0, code = 0xDEAD;
    if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE) {
        WriteFile(in, input.data(), (DWORD)input.size(), &written, NULL);
        SetFilePointer(in, 0, NULL, FILE_BEGIN);
        std::wstring exe = Widen(TestProgramFolder() + "vantelix-find.exe");
        std::wstring command = L"\"" + exe + L"\" " + Widen(arguments);
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in;
        startup.hStdOutput = out;
        startup.hStdError = errorsToo ? out : GetStdHandle(STD_ERROR_HANDLE);
        PROCESS_INFORMATION process = {};
        if (CreateProcessW(exe.c_str(), &command[0], NULL, NULL, TRUE, 0, NULL, NULL, &startup,
                           &process)) {
            if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0)
                GetExitCodeProcess(process.hProcess, &code);
            else
                TerminateProcess(process.hProcess, 1);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
    }
    if (in != INVALID_HANDLE_VALUE)
        CloseHandle(in);
    if (out != INVALID_HANDLE_VALUE)
        CloseHandle(out);
    if (status != NULL)
        *status = code;
    return ReadWholeText(stem + ".out");
}

std::vector<std::vector<std::string>> ParseCsv(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false, any = false;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                i++;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
            any = true;
        } else if (c == ',') {
            row.push_back(field);
            field.clear();
            any = true;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                i++;
            if (any || !field.empty()) {
                row.push_back(field);
                rows.push_back(row);
            }
            row.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    if (any || !field.empty()) {
        row.push_back(field);
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::vector<std::pair<std::string, std::string>>> CsvRecords(const std::string& text)
{
    std::vector<std::vector<std::string>> rows = ParseCsv(text);
    std::vector<std::vector<std::pair<std::string, std::string>>> records;
    for (size_t r = 1; r < rows.size(); r++) {
        std::vector<std::pair<std::string, std::string>> record;
        for (size_t c = 0; c < rows[0].size() && c < rows[r].size(); c++)
            record.push_back({rows[0][c], rows[r][c]});
        records.push_back(record);
    }
    return records;
}

std::string Field(const std::vector<std::pair<std::string, std::string>>& record,
                  const std::string& column)
{
    for (const auto& field : record)
        if (field.first == column)
            return field.second;
    return "";
}
