/*
 * Builds a fresh nlohmann::json on every call, so each test can change its own copy freely. The
 * literal mixes forms a reader must cope with: nulls in place of strings, a timestamp given both
 * as a plain string and wrapped in a "$date" object, a number where other icons are URLs, and
 * nested resolution choices in which exactly one member of each group is selected.
 */
#pragma once

#include <nlohmann/json.hpp>

namespace zorvek::test {

// A complete profile as "/user/single" answers it under "data": every nested document present
// and well-typed. Tests change one member at a time.
inline nlohmann::json fullProfileDocument() {
    // parse() uses the default exception mode, so a typo in this literal throws on the first call
    // rather than returning a discarded value.
    return nlohmann::json::parse(R"json({
      "first_name": "Demo",
      "last_name": null,
      "email_address": "demo@zorvek.test",
      "log": {"created_at": "2024-03-01T10:15:30.000Z", "updated_at": {"$date": "2024-05-02T08:00:00Z"}},
      "company_logo_url": null,
      "profile_photo_url": "https://cdn.zorvek.test/p/demo.jpg",
      "favicon": 7,
      "default_photo_size": {
        "upload_resolution": {
          "original": {"selected": false, "description": "Original"},
          "large": {"selected": true, "description": "3600 px"},
          "medium": {"selected": false, "description": "2400 px"},
          "small": {"selected": false, "description": "1200 px"},
          "mini": {"selected": false, "description": "640 px"}
        },
        "download_resolution": {
          "hi_res": {"enabled": true,
                     "original": {"selected": true, "description": "Original"},
                     "large": {"selected": false, "description": "Large"}},
          "web_size": {"enabled": false,
                       "medium": {"selected": false, "description": "Medium"},
                       "small": {"selected": true, "description": "Small"},
                       "mini": {"selected": false, "description": "Mini"}}
        }
      },
      "default_form_behaviour": {"appearance": "before", "appearance_after_seconds": 5, "mandatory": false},
      "store_info": {"is_active": true, "is_verified": false, "currency": "EUR"},
      "domain": {"zorvek_public": "demo.zorvek.test", "zorvek_private": "p.zorvek.test", "custom": ""},
      "portofolio": {
        "album_sort_order": "newest",
        "show_profile": true,
        "profile_id": null,
        "profile": {"id": "p1", "name": "Demo", "email": "demo@zorvek.test", "phone": "", "bio": "",
                    "website": "", "is_default": true, "photo": ""},
        "profile_view_field_checklist": {"logo": true, "name": true, "bio": false, "email": true,
                                         "phone_number": false, "website": false},
        "use_password": true,
        "password": "portfolio-secret-771",
        "show_zorvek_branding": true,
        "seo_page_title": "Demo",
        "seo_meta_description": "",
        "publish_portofolio": false
      }
    })json");
}

} // namespace zorvek::test
