// A program of the kit whose every string is not UTF-8: the application's signature, a
// window's title, the views' names, labels and texts, a menu and its items, and an
// alert. The accessibility tests read it through the real AT-SPI stack.
#include <Alert.h>
#include <Application.h>
#include <Button.h>
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <TextControl.h>
#include <TextView.h>
#include <Window.h>

namespace {

constexpr uint32 kShowAlert = 1;
constexpr uint32 kPressed = 2;
constexpr uint32 kChosen = 3;

class NotUtf8Window : public BWindow {
public:
	NotUtf8Window()
		: BWindow(BRect(100, 100, 500, 300), "Fen\xEAtre \xFF", B_TITLED_WINDOW,
			B_NOT_RESIZABLE | B_NOT_ZOOMABLE, B_CURRENT_WORKSPACE)
	{
		auto* entry =
			new BTextControl(BRect(10, 10, 250, 20), "ctlNom\xE9", "Nom\xE9:", "r\xE9sum\xE9",
				nullptr, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
		auto* button = new BButton(BRect(300, 6, 390, 20), "ctlOK", "D'accord\xA0\xFF",
			new BMessage(kPressed), B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
		auto* menu = new BMenu("Men\xFC", B_ITEMS_IN_COLUMN);
		menu->SetLabelFromMarked(true);
		menu->AddItem(new BMenuItem("caf\xE9.example", new BMessage(kChosen)));
		menu->AddItem(new BMenuItem("cut\xE2\x82.example", new BMessage(kChosen)));
		auto* field = new BMenuField(BRect(10, 40, 280, 50), "ctlServer", "Serveur\xE9:", menu,
			B_FOLLOW_TOP, B_WILL_DRAW);
		auto* status = new BTextView(BRect(10, 183, 250, 198), "ctlStatus", BRect(0, 0, 250, 15),
			B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
		status->MakeEditable(false);
		status->SetText("\xE9tat");
		AddChild(entry);
		AddChild(button);
		AddChild(field);
		AddChild(status);
	}

	bool QuitRequested() override
	{
		be_app->PostMessage(B_QUIT_REQUESTED);
		return true;
	}
};

class NotUtf8Application : public BApplication {
public:
	NotUtf8Application() : BApplication("application/x-vnd.Caf\xE9")
	{
		auto* window = new NotUtf8Window;
		window->Lock();
		window->Show();
		window->Unlock();
		PostMessage(kShowAlert);
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != kShowAlert) {
			BApplication::MessageReceived(message);
			return;
		}
		(new BAlert("Alerte \xE9", "Texte \xE9", "D'accord\xE9"))->Go();
	}
};

}  // namespace

int main()
{
	NotUtf8Application application;
	application.Run();
	return 0;
}
