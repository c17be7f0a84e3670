// The desktop program varnolt: the application object, the main window (whose creation runs
// FormCreate), the about box created hidden, and the event loop until the main window closes. The program
// takes no command line.
#include "FormMain.h"
#include "FrmAbout.h"
#include "application.h"

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    TFormMain FormMain;
    TFrmAbout FrmAbout(&FormMain);
    FormMain.SetAboutBox(&FrmAbout);
    FormMain.show();
    return application.Run();
}
