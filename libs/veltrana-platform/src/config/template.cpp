/*
 * Holds the default configuration as TOML text and hands it out as one string. The text is cut
 * into three literals because the comment lines above `appearance` and `theme` come from separate
 * constants. default_template() has build() join the five pieces on the first call, and later
 * calls return a view of the same string. Nothing is added between the pieces, so the literals
 * carry the line breaks, and the table a key belongs to depends on its place in the joined text.
 */
#include "veltrana-platform/config/template.hpp"

#include <string>

namespace veltrana::platform::config {
namespace {

// Every literal equals the key's default, so that the template reads back as
// the default configuration; a test holds the two together.
constexpr std::string_view head = R"(# 岚栖输入法配置。保存后自动生效；也可以在菜单栏的输入法菜单里改。

[general]
# 候选旁显示哪种语言的译文："en" 英语、"ja" 日语、"es" 西班牙语、"de" 德语，"off" 不显示；装了对应词表才生效。默认 "en"
learning_language = "en"
# 每页候选个数，1–9，默认 9
page_size = 9
# 翻页键：第一个字符向前翻，第二个向后翻，可选 "[]"、",." 或 "-="，默认 "[]"
# 选 ",." 时输入中逗号句号用来翻页，不再带标点上屏；选 "-=" 时减号在中文输入中翻页，不再进入英文串
page_keys = "[]"
)";

// The line break that opens this literal ends the comment line build() appends just before it.
// Without it, `appearance = "system"` would run on as part of that comment, since a TOML comment
// reaches to the end of its line, and the key would vanish from the template. The closing line
// break lets the theme comment start on its own line. In the raw literals, a closing parenthesis
// directly followed by a straight double quote would end the text early; full-width parentheses do
// not.
constexpr std::string_view after_appearance = R"(
appearance = "system"
)";

// Opens with a line break for the same reason as after_appearance. Keys above the [auto_phrase]
// header still belong to [general]. A new general key goes above the commented custom_phrases
// sample: below it, the key would become part of that phrase once a user uncomments the block.
// TOML allows a table header only once, so [general] cannot be reopened further down. `clipboard`,
// `api_key`, `x` and `y` stay commented out; for the shortcut and status bar keys this means their
// readers keep the record's default.
constexpr std::string_view after_theme = R"(
theme = "veltrana"
# 候选排列："vertical" 竖排 / "horizontal" 横排（横排只显示高亮候选的译文），默认 "vertical"
layout = "vertical"
# 横排时上下方向键把一行展开成六行的候选矩阵（一行一页，循环），左右键在候选间移动，第一次 Esc 收起。仅 macOS，默认 false
horizontal_grid = false
# 横排时翻页键（主翻页键、附加翻页键、PageUp、PageDown、Tab）也像下方向键一样展开矩阵，之后按屏翻；false 照旧整页翻。macOS 与 Windows，默认 false
grid_page_keys = false
# 竖排候选窗放在光标上方（下方放不下）时倒过来画：第 1 个候选在最下面，挨着输入行。仅 Windows，默认 false
vertical_reverse_above = false
# 候选窗口由谁来画："veltrana" 自带渲染器（各平台一样，主题经它生效）/ "system" 系统原生绘制（渲染器出问题时的备用），默认 "veltrana"
renderer = "veltrana"
# 在 IBus 下候选由谁来画："auto" 看会话（X11 上用自带候选窗，放在光标处；Wayland 上用 IBus 的候选面板）/ "engine" 自带候选窗（需要 X11）/ "panel" IBus 的候选面板。
# 环境变量 VELTRANA_IBUS_CANDIDATES 设了时以它为准。仅 Linux，默认 "auto"
ibus_candidates = "auto"
# 候选窗口字体名；空表示系统字体，没装这个字体时也用系统字体。只对自带渲染器生效
font = ""
# 候选和译文的字号（磅），覆盖主题；0 用主题的字号。只对自带渲染器生效
candidate_font_size = 0
annotation_font_size = 0
# 候选文字粗细 100–900（400 常规、500 中等、700 粗体），覆盖主题；0 用主题的。只对自带渲染器生效
candidate_font_weight = 0
# 候选窗口动画（高亮滑动、主题里的循环动画）；false 直接显示结果，和系统的“减少动态效果”一样。默认 true
animations = true
# 正在输入的拼音显示在哪里："both" 行内和候选窗都显示 / "inline" 只在行内 / "window" 只在候选窗（应用里不出现下划线文字），默认 "both"
preedit = "both"
# 英文模式（大写锁定）下给英文候选：Tab 或方向键选词，空格、回车和标点仍把打的字母原样上屏；false 直接透传。默认 true
english_candidates = true

# 繁体输出："off" 简体 / "taiwan" 台湾字形 / "hongkong" 香港字形 / "standard" 通用繁体；只换字形不换词汇，词库和学习数据仍是简体。默认 "off"
traditional_variant = "off"
# 中文模式下整串输入是英文单词（hello、key）时，把中文候选排第一、英文排第二；false 在拼音读不通时英文排第一。默认 false
chinese_first = false
# 拼音纠错：打错的拼音也给出纠正后的候选（nihooma 得 你好吗）；拼音本身读得通时纠错结果只排在后面；false 只按打的读。默认 true
spelling_correction = true
# 中文模式下整串输入是英文单词或单词开头时给英文候选和补全（compa 得 company）；false 中文模式只出中文，英文模式不受影响。默认 true
english_in_chinese = true
# 中文模式下英文候选（原词加补全）最多几个，1–4；1 只留最好的一个。默认 4
english_max_in_chinese = 4
# 有中文候选时英文候选最高能排到第几位，1–9；1 表示不限；没有中文候选时英文照样排第一。默认 1
english_min_position = 1
# 英文候选旁显示音标；没有音标的词什么也不显示。默认 false
show_english_pronunciation = false
# 候选后面最多跟几个 emoji（kaixin 得 开心 😄），0–3；0 只出字词。默认 3
emoji = 3
# 候选后面最多跟几个颜文字（ku 得 哭 (T_T)），0–3。默认 1
kaomoji = 1
# 候选后面最多跟几个符号（yuedengyu 得 约等于 ≈，alpha 得 α），0–3。默认 1
symbols = 1
# 汉字和相邻的半角字母、数字之间自动加空格。仅 macOS，默认 false
auto_space = false
# 中文模式下按住 Shift 打的字母："passthrough" 先上屏已打的拼音再把字母交给应用 / "compose" 字母进输入串参与匹配（Cpan 像 cpan 一样找到 C盘）。默认 "passthrough"
shift_letter = "passthrough"
# 中文输入中小键盘数字："select" 选候选 / "direct" 直接打出数字；主键盘数字不受影响。Windows，默认 "select"
numpad_digit = "select"
# 内置英文模式：开着时单击切换键（[shortcut] 的 switch_mode）或打开大写锁定进入英文模式；关掉后一直是中文模式，切换键和语言栏按钮都不切换。Windows 与 Linux，默认 true
english_mode = true
# 按两次 Shift 进入的第三种输入法："off" 不用 / "vietnamese" 越南语；这种输入法做好后才生效。默认 "off"
double_shift_input = "off"
# 启动时是英文模式；开着按应用记住状态时，没有记录的应用也从英文开始（Linux 上是新开的应用和窗口）。默认 false
default_english = false
# 按应用（可执行文件名）记住中英文状态；重启后又从初始状态开始。Windows，默认 false
remember_mode_per_app = false
# 中文模式下、不在输入中时，打的标点（, . ? ! : ; ( ) 等）变成全角；数字后面的句点保持半角。状态栏的标点格子切换它。默认 true
full_width_punctuation = true
# 英文模式下的同一个开关，两种模式各记各的，状态栏切换当前模式的那个。仅 Windows，默认 false
english_full_width_punctuation = false
# 标点配对：打左括号、左引号或书名号时顺带补上右半边，光标停在中间；紧接着打右半边会跳过补上的那个，紧接着退格两个一起删。
# pair_punctuation 管中文和日文模式（默认 true），english_pair_punctuation 管英文模式（默认 false，代码编辑器自己会配对）。Windows 与 Android
pair_punctuation = true
english_pair_punctuation = false
# 中文标点开着时仍保持半角的符号，连着写在一起（比如写一个反引号，这个键就出反引号而不是间隔号）。默认空
half_width_symbols = ""
# 输入中按下会变成全角的标点键（翻页键除外）时，先上屏高亮候选再加标点（nihao, 得 你好，）；false 让标点照旧进入英文串。默认 false
punct_commits = false
# 辅码引导键：拼音后面打它进入辅码状态，后面的字母按码表筛选候选。只能是一个可见字符，字母、数字和翻页键都不行，默认 ";"
# 微软和搜狗双拼里分号先当 ing 韵母用
aux_code_key = ";"
# 每个候选后面用方括号显示它的码（鹤[rbm] crane）。默认 false
aux_code_show = false
# 候选窗顶上的拼音行显示高亮候选的带声调拼音（gān'gà），应用里的文字不变。macOS 与 Windows，默认 false
show_tones = false
# 辅码删空时：true 留在辅码状态（引导键还在，候选全部回来，再退格一次才离开）/ false 马上回到拼音。默认 true
aux_code_keep_empty = true
# 拼音方案：空或 "pinyin" 全拼；双拼 "xiaohe" "ziranma" "microsoft" "sogou" "abc" "xiaolang" "shoudao" "jiajia" "ziguang"；
# "zhuyin" 大千注音；"none" 不用拼音（只用形码，见 code）。双拼和注音下 v、u、i 是普通键，表达式模式没有入口，问字模式只能靠 question_mark
scheme = ""
# 双拼：行内输入串显示原始按键（ljse）而不是展开的全拼（lan'se）。默认 false
shuangpin_raw_preedit = false
# 双拼：候选窗的拼音行显示原始按键而不是全拼，和上一项互不相干。macOS 与 Windows，默认 false
shuangpin_raw_window = false
# 双拼：同时接受全拼，一次输入里两种可以混着打。默认 false
shuangpin_full_pinyin = false
# 一串拼音分几次选完时，选好的词先留在输入框里，整串选完再一起上屏；退格先撤回最后一次选择。false 每选一次就上屏。默认 true
hold_selections = true
# 形码方案：空或 "off" 不用，"wubi86" 86 版五笔，或用户数据文件夹里 schemes 下的方案文件夹名。
# 和拼音方案一起用时两种都出候选，打满码的形码词在前；scheme = "none" 时只用形码：唯一的四码自动上屏，满码后再打字母先上屏首选
code = ""
# 日志详细程度："info" / "debug"（还会记下打的拼音和上屏的文字，只在和开发者一起查问题时用）。默认 "info"
log_level = "info"
# 输入记录：每次上屏在数据文件夹的 input-log.jsonl 里记一行（打的键、看到的候选、选了哪个），只留在这台电脑上，从不上传；
# 用来离线评估排序和训练个人模型，可以在设置的高级页清空。默认 true
input_log = true
# 学习输入习惯：按选择调整候选顺序、记下新词和打字纠正；false 停止学习，已经学到的仍参与排序。默认 true
learning = true
# 把系统键盘的文本替换当作自定义短语用。仅 macOS，默认 true
system_text_replacements = true

# 自定义短语示例：取消下面各行注释后启用；同一个输入码下按权重从高到低排在普通候选前面。
# [[custom_phrases]]
# code = "ww"       # 输入码：1–32 个小写英文字母
# text = "；"       # 原样上屏的文本，可包含空格与换行；{year} {month} {day} {hour} {minute} {second} {weekday} 换成当前时间，{{ }} 是花括号本身
# weight = 10       # 权重：1–999，可以相同，相同的按文件里的先后
# enabled = true    # 是否启用

[auto_phrase]
# 用形码（比如五笔）时，连着一个个上屏的字第一次就组成词；拼音和双拼的学习不受影响，关掉不会删已经组成的词。默认 true
enabled = true
# 这样组成的词最多几个汉字，2–10，不改变码长；学习总开关和隐私输入优先于这里。默认 4
max_chars = 4

[shortcut]
# 打开剪贴板面板（实验功能，要开着 [clipboard] 的 enabled）：至少两个修饰键加一个字母、数字或句点；默认值各平台不同，所以这里不写
# clipboard = "ctrl+alt+v"
# 切换当前模式标点全角/半角的快捷键，空表示不用
toggle_punctuation = ""
# 在简体和上次用的繁体之间切换的快捷键，空表示不用
toggle_traditional = ""
# 输入中只列单字，再按一次恢复，上屏后回到普通候选。只在打字时有效，默认 "ctrl+d"
single_chars = "ctrl+d"
# 输入中先定下首选句子的第一个词，接着给下一个词的候选。只在打字时有效，默认 "ctrl+v"
next_word = "ctrl+v"
# 主翻页键以外也用来翻页的键对，可以写 "[]"、",." 和 "-=" 中的几个，默认 []
extra_page_keys = []
# 表达式模式的前导字母（后面跟算式得结果，跟数字得中文数字），默认 "v"
expression = "v"
# 问字模式的前导字母（后面跟描述向云端问字，跟十六进制码位直接给出那个字），默认 "u"
# 两个前导字母都只能是 v、u、i 中的一个（不开头任何拼音音节的字母），而且不能相同
question = "u"
# 不在输入中时打 ? 也进入问字模式（中英文模式都是）：接着打字母就是问字，打别的键变回问号；false 时 ? 只是问号。默认 false
question_mark = false
# 哪对方向键移动候选高亮："updown" 上下移高亮、左右移拼音光标 / "leftright" 左右移高亮，拼音行和候选栏连成一串从左走到右，上下不起作用。默认 "updown"
highlight_keys = "updown"
# 也用 Ctrl+F/B/N/P/A/E 在候选间移动：竖排时 P、N 移高亮，B、F 翻页，横排反过来；A、E 跳到本页第一个、最后一个候选。macOS 功能，默认 false
extra_candidate_navigation = false
# 上屏键：commit_candidate 上屏高亮候选（默认 "space"），commit_raw 把打的字母原样上屏（默认 "enter"）；
# 可以是 "space"、"enter"、"shift+space"、"shift+enter" 或一个符号键；两个不能相同，也不能是翻页键
commit_candidate = "space"
commit_raw = "enter"
# 中英文切换键，可以多选："shift" 单击 Shift / "ctrl" 单击 Ctrl / "ctrl+alt+space"；空列表表示不用键，只能点按钮切换。默认 ["shift"]
switch_mode = ["shift"]
# 按住这些修饰键再按数字键，上屏那个候选的译文而不是中文：translation 是第一条译文（默认 "ctrl"），translation_second 是第二条（默认 "shift+ctrl"）；只在输入中有效
translation = "ctrl"
translation_second = "shift+ctrl"
# 把应用里选中的文字翻译成学习语言（要用云端服务）：译文先显示在候选窗，回车替换选中的文字，Esc 保留原文。默认 "ctrl+alt+t"
translate_selection = "ctrl+alt+t"
# 输入中按需要 AI 候选。默认 "ctrl+alt+j"
predict = "ctrl+alt+j"
# 不在输入中时打开符号面板的翻译组（要用云端服务）。默认 "ctrl+alt+y"
translate_panel = "ctrl+alt+y"

[fuzzy]
# 模糊音：设成 true 的一对音互相通用，打哪个都能找到另一个的字（z_zh 打 zi 也出 zhi 的字，n_l 打 lan 也出 nan 的字）。默认都是 false
z_zh = false
c_ch = false
s_sh = false
n_l = false
f_h = false
l_r = false
an_ang = false
en_eng = false
in_ing = false
eng_ong = false
# 自己的模糊音规则，每条用 "=" 连起两个音：两个声母（"zh=j"）、两个韵母（"ian=iang"）或两个整音节（"fa=hua"）。默认 []
custom = []
# custom 里暂时关掉的规则，从这里删掉就重新生效。默认 []
custom_off = []

[apps]
# 英文模式下给英文候选的程序（按可执行文件名，不分大小写，"*" 结尾表示前缀，单独 "*" 表示所有程序）：浏览器、聊天、办公和笔记这些写文字的地方。
# 不在名单里的程序，英文模式下打的字母原样交给程序，终端和编辑器保留它们自己的补全，单键快捷键也不会被吞掉
english_candidates_on = [
  "chrome.exe", "msedge.exe", "firefox.exe", "brave.exe", "opera.exe", "vivaldi.exe", "notepad.exe",
  "WINWORD.EXE", "POWERPNT.EXE", "OUTLOOK.EXE", "ONENOTE.EXE", "ms-teams.exe", "wps.exe", "wpp.exe",
  "Weixin.exe", "WeChat.exe", "QQ.exe", "WXWork.exe", "DingTalk.exe", "Feishu.exe", "Lark.exe",
  "Telegram.exe", "Discord.exe", "slack.exe", "thunderbird.exe", "Obsidian.exe", "Notion.exe", "Typora.exe",
]

[dictionaries]
# 要加载的内置领域词库（按名字），没列出的内置领域词库不加载；其他领域词库在设置的下载页安装。默认 ["idioms"]
domains = ["idioms"]
# 是否用内置基础词库；false 只剩单字，词只来自导入和下载的词库。默认 true
base = true
# 要关掉的导入或下载词库，按不带扩展名的文件名。默认 []
disabled = []

[aux_code]
# 辅码总开关：false 时引导键照常用，候选也不带码；true 时要有能用的辅码码表（内置的，或辅码码表文件夹里的码表文件）才生效。默认 false
enabled = false
# 要关掉的辅码码表，按不带扩展名的文件名；内置的笔画码表也可以在这里关掉。默认 []
disabled = []

[model]
# 本地模型开关：打字停顿几十毫秒后由模型重排整句候选或直接组句，完全离线；关着时只按词库统计排序。默认 false
enabled = false
# 用哪个模型："serradel" 按拼音组整句 / "tavun" 看着前文挑首选；要先在设置的实验页下载，没下载时不用模型。默认 "serradel"
name = "serradel"
# tavun 的档位："saver" 最省电 / "balanced" 均衡 / "accurate" 比较更多候选、看更长的前文，更耗电。默认 "balanced"
tavun_tier = "balanced"
# 应用给不出光标前的文字时，用同一应用同一输入框里刚打的字当前文；停止打字这么多秒后不再算数，0 表示一直算。默认 60
context_memory_seconds = 60

[predict]
# 云端预测总开关：把光标前后的文字发给兼容 OpenAI 的聊天接口，由模型给出候选词和整句补全。默认 false
enabled = false
# 接口的基础地址，请求路径由程序加在后面
base_url = "https://api.deepseek.com/v1"
# 每次请求用的模型名，默认 "deepseek-flash"
model = "deepseek-flash"
# 模型的思考强度："none" 关掉思考（预测要快）；空表示请求里不带这个参数。默认 "none"
reasoning_effort = "none"
# API 密钥可以写在这里；不写或写空时从 api_key_env 指定的环境变量读（设置程序把密钥存在配置文件夹的 .env 里）。密钥不会写进日志
# api_key = ""
api_key_env = "VELTRANA_API_KEY"
# timeout_ms 是一次请求的时限（默认 5000），debounce_ms 是最后一次按键后等多久才发请求（默认 300），单位毫秒
timeout_ms = 5000
debounce_ms = 300
# 停顿后自动请求预测；false 只在输入中按 [shortcut] 的 predict 快捷键时才请求。默认 true
automatic = true
# 两次网络请求开始之间的最短间隔（毫秒），失败的请求也算；从缓存里拿到的回答不用等。默认 3000
min_interval_ms = 3000
# 最多发送光标前 lookback 个字（默认 64）、光标后 lookahead 个字（默认 32），这就是离开这台电脑的上下文上限
lookback = 64
lookahead = 32
# 云端候选到达后填在第一页最后几格（2 就是第 8、9 格），前面的本地候选不动；0 表示不要云端候选。默认 2
slots = 2
# 除了候选词，输入中还给整句补全，显示在输入串右边，按 Tab 接受。默认 true
sentence = true
# 把每个上屏的句子（分几次打完的也算）翻译成学习语言记进生词本的时间线；只发送这一句，不发光标周围的文字。打开后你打的每一句都会发到云端，所以要你自己打开。默认 false
vocabulary_translation = false

[status_bar]
# 桌面上的浮动状态栏（Windows）：可以拖动，有中英文格（点击切换，用双拼时还显示方案名）、全角半角标点格和打开设置的齿轮；只在这个输入法在用时显示。默认 false
enabled = false
# 状态栏的位置（物理像素），拖动后自动写进来，不用手改
# x = 0
# y = 0
# 状态栏大小（百分比），和候选字号无关。默认 100
size = 100

[clipboard]
# 剪贴板历史（Windows 实验功能）：记下复制的内容，用快捷键从屏幕一边滑出面板。默认 false
enabled = false
# 面板从哪一边滑出："top" / "bottom" / "left" / "right"，默认 "bottom"
edge = "bottom"
# 最多保留多少条，超出后删掉最旧的。默认 1000
history_limit = 1000
# 暂时不记新的复制。默认 false
paused = false
# 不记录这些程序里复制的内容（按程序名，不分大小写）
excluded_apps = ["KeePass", "KeePassXC", "1Password", "Bitwarden"]

[update]
# 每天从官网读一次版本索引，有新版本时在菜单和设置的关于页提示；请求里不带任何用户或机器的标识，不会自己下载或安装。默认 true
check = true
# "stable" 只看正式版 / "beta" 也提示预发布版（alpha、beta、候选版）。默认 "stable"
channel = "stable"
)";

// Joins the pieces in the order they must appear in the file. Around the first seam the result
// reads `page_keys = "[]"`, the appearance comment, then `appearance = "system"`. The order
// carries meaning, because a key belongs to the nearest table header above it: with after_theme
// ahead of after_appearance, `appearance` would land in [update], the last table, instead of
// [general].
std::string build() {
    std::string out;
    // The sizes count bytes, not characters, and a Chinese character usually takes three bytes in
    // UTF-8. The extra 512 bytes are room for the two comment lines. This affects allocation only:
    // if the comments came to 700 bytes together, the string would grow while appending and the
    // text would be the same.
    out.reserve(head.size() + after_appearance.size() + after_theme.size() + 512);
    out.append(head);
    // No line break is appended after the comment; the next literal begins with it. If a comment
    // constant spans several lines, each of them needs its own `#`, or the remainder is read as
    // TOML and can stop the template from parsing.
    out.append(appearance_comment_line);
    out.append(after_appearance);
    out.append(theme_comment_line);
    // Brings the rest of [general] and the tables from [auto_phrase] to [update]. Key names have
    // to match those the section readers look for: in [shortcut], a misspelt `highlight_key` would
    // match no known name, be dropped without an error, and leave the default in force.
    out.append(after_theme);
    return out;
}

}  // namespace

// The view points into a string that lives until static objects are destroyed at program exit, so
// callers may keep it without copying. That string is const, so no later call changes what the
// view shows. A caller that wants to alter the text needs its own copy.
std::string_view default_template() {
    // Built on the first call, not at program start. If several threads arrive together, one runs
    // build() and the others wait for it; if it throws, the next call tries again. Without
    // `static`, the returned view would point into a string destroyed on return.
    static const std::string text = build();
    return text;
}

}  // namespace veltrana::platform::config
