#include "tools/serverlist_command.h"

namespace kelp::cli {

// Every key of a document, with the values a new list would start from where nothing better
// suggests itself. Keys left out keep their defaults.
const std::string_view kServerListTemplate =
    R"json(// A server list for Kelp launchers. Change it, then publish it with
//   kelp serverlist encode list.json --out list.txt          (the bare document)
//   kelp serverlist encode list.json --out list.html --html  (inside a web page)
// Keys are the document's element names; a key left out keeps its default. Texts are UTF-8.
{
  // Pages the launcher shows: its browser opens LoginURL; link buttons open the others.
  // PayURL and HomeURL are also handed to the game client.
  "LoginURL": "http://www.example.com/launcher/news.html",
  "PayURL": "http://www.example.com/pay.html",
  "HomeURL": "http://www.example.com/",
  "ContactURL": "http://www.example.com/contact.html",

  // Micro-client mode: the launcher serves its game clients the resources they ask for,
  // fetched from the fastest of the sites in MiniURL (one per line, separated by "\n"), whose
  // package MiniPwd opens. kelp minipack builds a site.
  "EnabledMini": false,
  "MiniURL": "",
  "MiniPwd": "",

  // The game's resource folder under the game folder; "$" in an update Path stands for it.
  "ResFolder": "Resource\\",

  // Login servers. The launcher's tree lists each under a node named GroupName (letter case
  // ignored) and shows DisplayName. A server needs a Host (address or name) and a Port above 0.
  // ServerName goes to the game client. Key, when not empty, is the decimal message key of
  // that login server. ImageIndex picks the icon from the tree's images (-1: none).
  "ServerList": [
    {"Name": "dx1", "Port": 7000, "Host": "192.0.2.10", "ServerName": "电信一区",
     "GroupName": "电信专区", "Key": "", "DisplayName": "电信一区 - 龙城", "ImageIndex": 1,
     "Enable": true},
    {"Name": "dx2", "Port": 7000, "Host": "192.0.2.11", "ServerName": "电信二区",
     "GroupName": "电信专区", "Key": "", "DisplayName": "电信二区 - 沙城", "ImageIndex": 1,
     "Enable": true},
    {"Name": "wt1", "Port": 7100, "Host": "login.example.com", "ServerName": "网通一区",
     "GroupName": "网通专区", "Key": "4096", "DisplayName": "网通一区 - 比奇", "ImageIndex": 2,
     "Enable": true}
  ],

  // Files the launcher keeps up to date. A file is installed only when all of it arrived and,
  // when Code is given, its MD5 is Code; a failure leaves the old file.
  //   DownType: "dtSystem" first at start, "dtBackground" right after them,
  //             "dtDownIfNeed" registered for fetching when the game asks for the file
  //             (not fetched yet: the launcher only registers them).
  //   DownKind: "dkHttp", "dkBAIDUNetDisk", "dt360NetDisk", "dkFtp" or "dkAlbum".
  //   Code: MD5 of the correct file FileName (32 hex digits); empty never replaces an
  //         existing file.
  //   Path: folder under the game folder; "$Data" means Data under ResFolder.
  //   Zip: the download is a RAR archive unpacked into Path; FileName is one file it installs
  //        (its path inside the archive) and Code that file's MD5, checked before installing.
  //   Enable: false skips the item.
  "UpdateItems": [
    {"Name": "主程序补丁", "Url": "http://update.example.com/patch/mir2.rar",
     "Code": "0123456789abcdef0123456789abcdef", "Zip": true, "FileName": "Client.dat",
     "Path": ".\\", "DownKind": "dkHttp", "DownType": "dtSystem", "Enable": true},
    {"Name": "地图补丁", "Url": "http://update.example.com/patch/Map.rar", "Code": "",
     "Zip": true, "FileName": "Map.rar", "Path": ".\\Map", "DownKind": "dkHttp",
     "DownType": "dtBackground", "Enable": true},
    {"Name": "新装备图片", "Url": "http://update.example.com/data/Items2.wzl",
     "Code": "fedcba9876543210fedcba9876543210", "Zip": false, "FileName": "Items2.wzl",
     "Path": "$Data", "DownKind": "dkHttp", "DownType": "dtDownIfNeed", "Enable": true}
  ],

  // Passwords of protected game resource files, handed to the game client.
  "SecurityFiles": [
    {"Name": "", "FileName": "Data\\Prguse3.wzl", "Password": "change-me"}
  ],

  // Defaults of the player's game settings (the player's own choices win):
  // DisplaySize "ds1024" (1024x768), "ds800" (800x600) or "dsNormal" (no default).
  "DisplaySize": "ds1024",
  "Do3D": true,
  "VBlank": true,
  "FullScreen": false,

  // A desktop shortcut to the launcher when it runs from the game folder.
  "CreateShortCut": true,
  "ClassicsUI": true,

  // The launcher's own newer version: where it lies, its file name and MD5, how to fetch it,
  // and whether it comes as an archive. An empty LoginVerURL means no self-update. A launcher
  // whose own MD5 differs from LoginVerMD5 fetches the file, checks it against LoginVerMD5
  // (an archive: the launcher LoginVerFile inside it), ends, and is replaced; then LoginVerFile
  // starts. Without a valid LoginVerMD5 nothing is fetched.
  "LoginVerURL": "",
  "LoginVerFile": "",
  "LoginVerMD5": "",
  "LoginVerKind": "dkHttp",
  "LoginVerZip": false,

  "AutoClientType": true,
  "ClientType": 0,
  // Most game clients that may run at once (0 to 255).
  "MaxClient": 3,
  "AssistantKind": 0,
  // The game client program in the game folder.
  "ClientFileName": "Client.dat",

  // The account-registration dialog: which fields it shows (IDShow...) and requires (...Req).
  "IDLetterNum": false,
  "IDFirstLetter": false,
  "IDShowName": true,
  "IDNameReq": false,
  "IDShowBirth": true,
  "IDBirthReq": false,
  "IDShowQS": true,
  "IDQSReq": false,
  "IDShowMail": true,
  "IDMailReq": false,
  "IDShowQQ": true,
  "IDQQReq": false,
  "IDShowID": true,
  "IDIDReq": false,
  "IDShowMobile": true,
  "IDMobileReq": false
}
)json";

} // namespace kelp::cli
