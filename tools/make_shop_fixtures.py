#!/usr/bin/env python3
"""Writes the fake shop's pages under tests/fixtures/shop, in GBK with CR LF line ends, the way
the marketplace serves them. Run by hand after changing a page; the outputs are committed.

    python3 tools/make_shop_fixtures.py
"""

import pathlib

OUT = pathlib.Path(__file__).resolve().parent.parent / "tests" / "fixtures" / "shop"

META_GBK = '<meta http-equiv="Content-Type" content="text/html; charset=gbk">'
META_GB2312 = '<meta http-equiv="Content-Type" content="text/html; charset=gb2312">'


def head(title, meta):
    return [
        "<!DOCTYPE html>",
        "<html><head>",
        meta,
        f"<title>{title}</title>",
        "</head><body>",
        '<div id="header"><div class="logo">淘宝网</div><div class="nav">首页 | 我的淘宝</div></div>',
    ]


def foot():
    return [
        '<div id="footer"><div class="links">关于我们 | 联系我们</div></div>',
        "</body></html>",
    ]


def item(item_id, anchor_text, filler=""):
    # The anchor text carries one padding character on each side, as the shop's pages do.
    return [
        '<div class="item">',
        f'<div class="pic"><a href="http://item.taobao.com/item.htm?id={item_id}"><img src="/i/{item_id}.jpg"></a></div>',
        '<div class="desc">'
        f'<a target="_blank" href="http://item.taobao.com/item.htm?id={item_id}&" class="permalink">{anchor_text}</a>'
        "</div>",
        f'<div class="price"><strong>{item_id % 97 + 0.5:.2f}</strong></div>{filler}',
        "</div>",
    ]


def shop_front(total, title="宝贝列表页-澜舟 测试小店 - 淘宝网"):
    lines = head(title, META_GBK)
    lines += [
        '<div class="search-result">',
        f"共搜索到<span> {total} </span>个宝贝",
        "</div>",
    ]
    return lines + foot()


def result_page(items, meta=""):
    lines = head("宝贝列表页-澜舟 测试小店 - 淘宝网", meta)
    lines.append('<div class="list">')
    for item_id, text in items:
        lines += item(item_id, text)
    lines.append("</div>")
    return lines + foot()


def new_layout_page():
    lines = head("宝贝列表页-澜舟 测试小店 - 淘宝网", META_GBK)
    lines.append('<ul class="items">')
    for item_id, text in [(2001, "新版商品一"), (2002, "新版商品二")]:
        lines.append(
            f'<li class="item"><a class="title" href="http://item.taobao.com/item.htm?id={item_id}">{text}</a></li>'
        )
    lines.append("</ul>")
    return lines + foot()


def bench_page():
    # About the size of a real result page: forty items among plenty of other markup.
    filler = "".join(
        f'<div class="attr"><span class="k">属性{n}</span><span class="v">规格说明文字{n}</span></div>'
        for n in range(70)
    )
    lines = head("宝贝列表页-澜舟 测试小店 - 淘宝网", META_GBK)
    lines.append('<div class="list">')
    for n in range(40):
        lines += item(5000 + n, f" 测试商品{n}号 加厚款（新品）Ｌ码 ", filler)
    lines.append("</div>")
    return lines + foot()


def write(name, lines):
    (OUT / name).write_bytes(("\r\n".join(lines) + "\r\n").encode("gbk"))


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    write("front.html", shop_front(7))
    write("front-empty.html", shop_front(0))
    write("front-five.html", shop_front(5))
    write(
        "page1.html",
        result_page(
            [
                (1001, " 3M 网卡 "),
                (1002, ' 男士"加绒"衬衫 '),
                (1003, " （促销）Ｔ恤 it's ok "),
            ]
        ),
    )
    write(
        "page2.html",
        result_page(
            [
                (1004, " 儿童　保温杯 "),
                (1005, " 中国结 挂件 "),
                (1002, ' 男士"加绒"衬衫 '),
            ],
            META_GB2312,
        ),
    )
    write("page3.html", result_page([(1006, " 爱心抱枕 "), (1007, " 长款羽绒服 ")]))
    write("new-layout.html", new_layout_page())
    write("bench-page40.html", bench_page())


if __name__ == "__main__":
    main()
